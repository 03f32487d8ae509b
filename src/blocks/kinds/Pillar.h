#pragma once
// A pillar that joins with the very same pillar type above and below: meta
// bit 0 is set when the block below is one, bit 1 when the block above is.
// The ends are drawn where the column ends. Joining writes the meta without
// notification.
#include "blocks/SpriteBlock.h"

class Pillar : public SpriteBlock {
public:
    Pillar(std::string name, std::string displayName, float hardness, const std::string& variant);

    // Hands the script "PILLAR_VARIANT_NAME".
    void onDesignerInitializing(BlockSpriteDesigner& designer, ScriptEngine& engine) override;

    const std::string& getVariant() const { return variant; }

private:
    std::string variant;
};
