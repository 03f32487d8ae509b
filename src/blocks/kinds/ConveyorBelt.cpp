/*
 * Keeps belt blocks registered as segments with the world's belt manager. canPlace stores the
 * direction in the meta, onPlaced reads it back to add the segment, and onRemoved takes the
 * segment out by position. Clicks and walking are passed on to the manager or the world.
 */
#include "blocks/kinds/ConveyorBelt.h"

#include "World/LocalWorld.h"
#include "blocks/BlockAtlas.h"
#include "core/Format.h"
#include "core/RGBABytes.h"
#include "entities/Player.h"
#include "items/IWorldActor.h"

ConveyorBelt::ConveyorBelt(std::string name) : SpriteBlock(std::move(name), "Conveyor Belt", 60.0f, getStateNames()) {
    withMetalSounds();
}

const std::vector<std::string>& ConveyorBelt::getStateNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        // The order must follow the meta bits: 21 is 16 + 4 + 1, so it is active, side 1, frame 1,
        // "activeEast1".
        for (int i = 0; i < 32; ++i)
            list.push_back(formatString("$+$+$+", (i & 16) ? "active" : "inactive", Side(i & 3).name(), (i >> 2) & 3));
        return list;
    }();
    return names;
}

uint32_t ConveyorBelt::getBeltSpriteForMeta(uint8_t meta) const {
    const std::vector<uint32_t>& ids = getSpriteIds();
    // Guards the modulo below against an empty list. Meta 37 wraps to state 5, and a list shorter
    // than 32 wraps once more.
    if (ids.empty()) return BlockAtlas::airVoxel;
    return ids[(meta % 32) % ids.size()];
}

uint32_t ConveyorBelt::getBlockSprite(Position position, uint8_t meta, World& world) {
    // Zero stands for no shared sprite at this position.
    if (const uint32_t shared = world.getBeltSprite(position)) return shared;
    return SpriteBlock::getBlockSprite(position, meta, world);
}

bool ConveyorBelt::canManuallyDig() {
    return true;
}

bool ConveyorBelt::canPlace(LocalWorld&, IWorldActor& actor, Position, Side, uint8_t& meta) {
    // The facing is the whole meta, so a new belt starts at frame 0 and not running.
    meta = static_cast<uint8_t>(actor.getSideFacing2D().asNumber());
    return true;
}

void ConveyorBelt::onPlaced(LocalWorld& world, Chunk&, Position position) {
    world.getBeltManager().addBeltSegment(position, Side(world.getBlockMeta(position).value_or(0) & 3));
}

void ConveyorBelt::onRemoved(LocalWorld& world, Chunk&, Position position, uint8_t) {
    world.getBeltManager().removeBeltSegment(position);
}

void ConveyorBelt::onInteract(LocalWorld& world, Player& player, Position position, Side side, const RGBABytes& hit) {
    if (hit.r != 0) {
        world.getBeltManager().tryAdvanceBelt(position);
        player.achieve("main:IndustrialRevolution", 1);
    } else if (hit.g != 0 && side == Side::Top) {
        ItemStack& stack = player.selectedStack();
        // The insertion may leave the stack as it was, so the sizes are compared and the
        // achievement comes only when an item has gone.
        int before = stack.getStackSize();
        world.getBeltManager().tryInsertInto(position, Side::Top, stack);
        if (stack.getStackSize() != before) player.achieve("main:IndustrialRevolution", 2);
    } else {
        Block::onInteract(world, player, position, side, hit);
    }
}

void ConveyorBelt::onWalkingOver(World& world, Position position, PhysicsEntity& entity) {
    world.onWalkingOverBelt(position, entity);
}
