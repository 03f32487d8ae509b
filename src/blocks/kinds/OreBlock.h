#pragma once
// An ore in stone, drawn by the shared ore design script from its template
// ("metal", "rocky") and its material ("copper", "diamond", ...).
#include "blocks/BasicBlock.h"

class OreBlock : public BasicBlock {
public:
    OreBlock(std::string name, std::string displayName, float hardness, std::string oreTemplate,
             std::string oreMaterial);

    // Selects "ore.lua" and hands it ORE_TEMPLATE and ORE_MATERIAL.
    void onDesignerInitializing(BlockSpriteDesigner& designer, ScriptEngine& engine) override;

    const std::string& getOreTemplate() const { return oreTemplate; }
    const std::string& getOreMaterial() const { return oreMaterial; }

private:
    std::string oreTemplate;
    std::string oreMaterial;
};
