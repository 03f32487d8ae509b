#include "blocks/kinds/Bricks.h"

#include "World/LocalWorld.h"
#include "blocks/BasicBlock.h"
#include "blocks/BlockSpriteDesigner.h"

namespace {

std::vector<SpriteBlock::Sprite> joinStates(const std::string& texture) {
    std::vector<SpriteBlock::Sprite> states;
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

void Bricks::onNeighborUpdated(LocalWorld& world, Position position, Side side) {
    if (side.isZ()) return;
    std::optional<uint8_t> meta = world.getBlockMeta(position);
    if (!meta) return;
    Block* neighbor = world.getBlockAt(position + side.out());
    uint8_t joined = (neighbor && neighbor->isFullyOpaque()) ? uint8_t(*meta | side.mask())
                                                            : uint8_t(*meta & ~side.mask());
    if (joined != *meta) world.setBlockMeta(position, joined, false);
}

void Bricks::onPlaced(LocalWorld& world, Chunk&, Position position) {
    for (Side side : Side::all) onNeighborUpdated(world, position, side);
}
