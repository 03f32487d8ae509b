/*
 * Keeps a small stone on fully opaque ground: placement and neighbour updates both look at the
 * block directly beneath.
 */
#include "blocks/kinds/Pebble.h"

#include "World/LocalWorld.h"
#include "core/Sound.h"

Pebble::Pebble(std::string name) : BasicBlock(std::move(name), "Pebble", 8, "pebble", BoundingBox<int>(3, 3, 0, 5, 5, 2)) {
    withBreakingSound(Sound::NONE);
}

bool Pebble::canPlace(LocalWorld& world, IWorldActor&, Position position, Side, uint8_t&) {
    Block* below = world.getBlockAt(position + Side::Bottom.out());
    return below && below->isFullyOpaque();
}

void Pebble::onNeighborUpdated(LocalWorld& world, Position position, Side side) {
    if (side != Side::Bottom) return;
    Block* below = world.getBlockAt(position + Side::Bottom.out());
    // A null block below leaves the pebble where it is, whereas canPlace refuses on null; only a
    // block known not to be opaque breaks it.
    if (below && !below->isFullyOpaque()) world.breakBlock(position, true);
}

bool Pebble::isIntersectedBy(World&, Position, const BoundingBox<fixed>&) {
    return false;
}

bool Pebble::canSweepAway() {
    return true;
}
