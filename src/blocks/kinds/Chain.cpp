/*
 * Defines a block with a single state, a column 4 x 4 units wide and the full 8 high, so stacked
 * chains meet without a gap.
 */
#include "blocks/kinds/Chain.h"

namespace {

std::vector<SpriteBlock::Sprite> chainState() {
    SpriteBlock::Sprite state;
    state.faceTextures.fill("chain");
    state.boxes.push_back(BoundingBox<int>(2, 2, 0, 6, 6, 8));
    state.name = "default";
    return {state};
}

} // namespace

Chain::Chain(std::string name) : SpriteBlock(std::move(name), "Chain", 0.5f, "chain", chainState()) {
    withMetalSounds();
}

bool Chain::canManuallyDig() {
    return true;
}
