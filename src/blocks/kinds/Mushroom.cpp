/*
 * Describes a small two-box plant and its ties to the ground. Placement checks the block below by
 * name, while a later update from below breaks the plant without checking again.
 */
#include "blocks/kinds/Mushroom.h"

#include "World/LocalWorld.h"
#include "core/Log.h"

namespace {

std::vector<SpriteBlock::Sprite> uprightState(const std::string& variant) {
    std::string side = formatString("mushrooms/$+/icon", variant);
    SpriteBlock::Sprite state;
    state.faceTextures = {side, side, side, side, formatString("mushrooms/$+/bottom", variant),
                          formatString("mushrooms/$+/top", variant)};
    // The cap spans z 3 to 7 and the narrower stem ends at z 3, so the two boxes meet without
    // overlapping.
    state.boxes = {BoundingBox<int>(0, 0, 3, 8, 8, 7), BoundingBox<int>(3, 3, 0, 5, 5, 3)};
    state.name = "upright";
    return {state};
}

} // namespace

Mushroom::Mushroom(std::string name, std::string displayName, const std::string& variant)
    : SpriteBlock(std::move(name), std::move(displayName), 1, formatString("mushrooms/$+/icon", variant),
                  uprightState(variant)) {}

bool Mushroom::isIntersectedBy(World&, Position, const BoundingBox<fixed>&) {
    return false;
}

bool Mushroom::canManuallyDig() {
    return true;
}

bool Mushroom::canSweepAway() {
    return true;
}

void Mushroom::onNeighborUpdated(LocalWorld& world, Position position, Side side) {
    // Any update from below counts: dirt turning into grass breaks the mushroom too, although it
    // could be placed on either.
    if (side == Side::Bottom) world.breakBlock(position, true);
}

bool Mushroom::canPlace(LocalWorld& world, IWorldActor&, Position position, Side, uint8_t&) {
    Block* below = world.getBlockAt(position + Side::Bottom.out());
    // A null block below refuses the placement.
    return below && (below->getName() == "main:dirt" || below->getName() == "main:grass");
}
