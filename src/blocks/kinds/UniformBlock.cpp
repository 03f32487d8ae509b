/*
 * Keeps the material's name so that the fallback script can read it as a global.
 */
#include "blocks/kinds/UniformBlock.h"

#include "scripting/ScriptEngine.h"

UniformBlock::UniformBlock(std::string name, std::string displayName, float hardness, const std::string& material)
    : BasicBlock(std::move(name), std::move(displayName), hardness, material), material(material) {
    withFallbackScript("uniformBlock.lua");
}

void UniformBlock::onDesignerInitializing(BlockSpriteDesigner& designer, ScriptEngine& engine) {
    BasicBlock::onDesignerInitializing(designer, engine);
    // The value is pushed first and setGlobal() then names it, so these two calls belong together.
    engine.push(material);
    engine.setGlobal("UNIFORM_MATERIAL_NAME");
}
