/*
 * Gives ores their texture and hands their template and material to the script engine as globals
 * when the designer is set up.
 */
#include "blocks/kinds/OreBlock.h"

#include "core/Format.h"
#include "scripting/ScriptEngine.h"

OreBlock::OreBlock(std::string name, std::string displayName, float hardness, std::string oreTemplate,
                   std::string oreMaterial)
    : BasicBlock(std::move(name), std::move(displayName), hardness, formatString("ore/$+", oreMaterial)),
      oreTemplate(std::move(oreTemplate)), oreMaterial(std::move(oreMaterial)) {
    withStoneSounds();
    withFallbackScript("ore.lua");
}

void OreBlock::onDesignerInitializing(BlockSpriteDesigner& designer, ScriptEngine& engine) {
    BasicBlock::onDesignerInitializing(designer, engine);
    engine.push(oreTemplate);
    engine.setGlobal("ORE_TEMPLATE");
    engine.push(oreMaterial);
    engine.setGlobal("ORE_MATERIAL");
}
