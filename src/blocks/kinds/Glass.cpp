/*
 * Sets up a glass block with its sounds and its fallback drawing script.
 */
#include "blocks/kinds/Glass.h"

#include "blocks/BlockSpriteDesigner.h"
#include "core/Sound.h"

Glass::Glass(std::string name, std::string displayName, const std::string& texture, float hardness)
    : BasicBlock(std::move(name), std::move(displayName), hardness, texture) {
    digManually(Sound::NONE);
    withGlassSounds();
}

bool Glass::isFullyOpaque() {
    // This also keeps grass alive under glass, since GrassBlock tests it.
    return false;
}

void Glass::onDesignerInitializing(BlockSpriteDesigner& designer, ScriptEngine&) {
    designer.useFallbackScript("glass.lua");
}
