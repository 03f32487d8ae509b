/*
 * Defines a plant with a single untextured state that breaks on an update from below and drops
 * seeds by chance.
 */
#include "blocks/kinds/TallGrass.h"

#include "World/LocalWorld.h"
#include "blocks/BlockRegistry.h"
#include "items/ItemStack.h"

namespace {

std::vector<SpriteBlock::Sprite> tallGrassState() {
    SpriteBlock::Sprite state;
    state.faceTextures.fill(SpriteBlock::noTexture);
    state.name = "default";
    return {state};
}

} // namespace

TallGrass::TallGrass(std::string name) : SpriteBlock(std::move(name), "Tall grass", 1, SpriteBlock::noTexture, tallGrassState()) {}

bool TallGrass::isIntersectedBy(World&, Position, const BoundingBox<fixed>&) {
    return false;
}

bool TallGrass::canManuallyDig() {
    return true;
}

bool TallGrass::canSweepAway() {
    return true;
}

void TallGrass::onNeighborUpdated(LocalWorld& world, Position position, Side side) {
    if (side == Side::Bottom) world.breakBlock(position, true);
}

void TallGrass::getHarvestedStacks(LocalWorld& world, Position, std::vector<ItemStack>& out) {
    // The chance is rolled anew on each call, so two calls for one cell can differ. The seeds
    // block is looked up by name here, so it need not be registered before the grass.
    if (world.probably(30)) out.push_back(blockRegistry.getBlockByName("main:wheatSeeds").toItemStack(1));
}
