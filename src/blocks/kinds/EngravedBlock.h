#pragma once
// The engraved form of a material's block, drawn by the shared script
// "engravedBlock.lua" from the material's texture.
#include "blocks/BasicBlock.h"

class EngravedBlock : public BasicBlock {
public:
    EngravedBlock(std::string name, std::string displayName, float hardness, const std::string& material);

    // Hands the script "MATERIAL_NAME".
    void onDesignerInitializing(BlockSpriteDesigner& designer, ScriptEngine& engine) override;

    const std::string& getMaterial() const { return material; }

private:
    std::string material;
};
