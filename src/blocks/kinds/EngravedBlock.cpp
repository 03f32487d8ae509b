/*
 * Keeps the material name and passes it to the sprite script as a global when the designer is set
 * up.
 */
#include "blocks/kinds/EngravedBlock.h"

#include "scripting/ScriptEngine.h"

EngravedBlock::EngravedBlock(std::string name, std::string displayName, float hardness, const std::string& material)
    : BasicBlock(std::move(name), std::move(displayName), hardness, material), material(material) {
    withFallbackScript("engravedBlock.lua");
}

void EngravedBlock::onDesignerInitializing(BlockSpriteDesigner& designer, ScriptEngine& engine) {
    BasicBlock::onDesignerInitializing(designer, engine);
    // The value must be pushed first, because setGlobal names what was pushed.
    engine.push(material);
    engine.setGlobal("MATERIAL_NAME");
}
