/*
 * Builds sixteen full-cube states that share one texture and differ only in name. The joined look
 * comes from the fallback design script, not from the states made here.
 */
#include "blocks/kinds/Bricks.h"

#include "World/LocalWorld.h"
#include "blocks/BasicBlock.h"
#include "blocks/BlockSpriteDesigner.h"

namespace {

std::vector<SpriteBlock::Sprite> joinStates(const std::string& texture) {
    std::vector<SpriteBlock::Sprite> states;
    // The meta is a mask of joined sides: state "5" has bits 0 and 2 set, so it joins West and
    // South.
    for (int meta = 0; meta < 16; ++meta) {
        SpriteBlock::Sprite state;
        state.faceTextures.fill(texture);
        state.boxes.push_back(BasicBlock::fullBox);
        state.name = std::to_string(meta);
        states.push_back(std::move(state));
    }
    return states;
}

} // namespace

Bricks::Bricks(std::string name, std::string displayName, float hardness, const std::string& texture)
    : SpriteBlock(std::move(name), std::move(displayName), hardness, texture, joinStates(texture)) {
    withStoneSounds();
}

bool Bricks::isFullyOpaque() {
    return true;
}

void Bricks::onDesignerInitializing(BlockSpriteDesigner& designer, ScriptEngine&) {
    designer.useFallbackScript("dyedBricks.lua");
}
