#pragma once
// Bricks whose look joins with fully opaque horizontal neighbours: meta bit
// (1 << side) is set for each of West, East, South and North whose
// neighbour is fully opaque, and the meta is the state ("0" to "15").
// Joining writes the meta without notification, so it never ripples on.
#include "blocks/SpriteBlock.h"

class Bricks : public SpriteBlock {
public:
    Bricks(std::string name, std::string displayName, float hardness, const std::string& texture);

    bool isFullyOpaque() override;
    void onDesignerInitializing(BlockSpriteDesigner& designer, ScriptEngine& engine) override;
};
