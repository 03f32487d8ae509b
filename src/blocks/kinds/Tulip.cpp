/*
 * Defines an untextured plant that checks its soil only when placed; afterwards an update from
 * below breaks it.
 */
#include "blocks/kinds/Tulip.h"

#include "World/LocalWorld.h"

namespace {

std::vector<SpriteBlock::Sprite> tulipState() {
    SpriteBlock::Sprite state;
    state.faceTextures.fill(SpriteBlock::noTexture);
    state.name = "default";
    return {state};
}

} // namespace

Tulip::Tulip(std::string name) : SpriteBlock(std::move(name), "Tulip", 1, SpriteBlock::noTexture, tulipState()) {}

bool Tulip::isIntersectedBy(World&, Position, const BoundingBox<fixed>&) {
    return false;
}

bool Tulip::canManuallyDig() {
    return true;
}

bool Tulip::canSweepAway() {
    return true;
}

void Tulip::onNeighborUpdated(LocalWorld& world, Position position, Side side) {
    // The soil is not tested again, so even an update that leaves dirt or grass below breaks the
    // tulip.
    if (side == Side::Bottom) world.breakBlock(position, true);
}

bool Tulip::canPlace(LocalWorld& world, IWorldActor&, Position position, Side, uint8_t&) {
    Block* below = world.getBlockAt(position + Side::Bottom.out());
    // Without a block below, placing is refused. Soils are matched by registered name, so a new
    // one must be added here.
    return below && (below->getName() == "main:dirt" || below->getName() == "main:grass");
}
