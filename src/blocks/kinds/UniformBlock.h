#pragma once
// A plain block of one material whose look the shared script
// "uniformBlock.lua" draws from the material's texture.
#include "blocks/BasicBlock.h"

class UniformBlock : public BasicBlock {
public:
    UniformBlock(std::string name, std::string displayName, float hardness, const std::string& material);

    // Hands the script "UNIFORM_MATERIAL_NAME".
    void onDesignerInitializing(BlockSpriteDesigner& designer, ScriptEngine& engine) override;

    const std::string& getMaterial() const { return material; }

private:
    std::string material;
};
