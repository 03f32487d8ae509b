/*
 * Turns clicks and placements on machine blocks into meta changes or open panels. A click first
 * goes to the screwdriver rule, and only if that declines does the panel open. The functions keep
 * no state of their own; orientation lives in the block's meta.
 */
#include "blocks/kinds/MachineBlockRules.h"

#include "World/LocalWorld.h"
#include "controllers/ControllerRegistry.h"
#include "controllers/InventoryController.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/Vec.h"
#include "entities/Player.h"
#include "items/IWorldActor.h"

uint8_t MachineBlockRules::turned(Turn rule, uint8_t meta) {
    switch (rule) {
    case Turn::SixFaces: return static_cast<uint8_t>((meta + 1) % 6);
    // Only the low two bits wrap: 0x13 becomes 0x10, so flags stored above them survive the turn.
    case Turn::FourSidesKeepBits: return static_cast<uint8_t>((meta & ~3) | ((meta + 1) & 3));
    case Turn::FourSidesDropBits: return static_cast<uint8_t>((meta + 1) & 3);
    case Turn::ToggleBit5: return static_cast<uint8_t>(meta ^ 0x20);
    }
    return meta;
}

void MachineBlockRules::setMeta(LocalWorld& world, Block::Position position, uint8_t meta, bool notify) {
    world.setBlockMeta(position, meta, notify);
}

bool MachineBlockRules::placeFacingActor(IWorldActor& actor, uint8_t& meta) {
    // XOR 1 swaps a side for its opposite, so an actor facing side 2 gives meta 3.
    meta = static_cast<uint8_t>(actor.getSideFacing2D().asNumber() ^ 1);
    return true;
}

bool MachineBlockRules::placeFacingAway(IWorldActor& actor, uint8_t& meta) {
    meta = static_cast<uint8_t>(actor.getSideFacing2D().asNumber());
    return true;
}

bool MachineBlockRules::tryScrewdriver(LocalWorld& world, Player& player, Block::Position position, Turn rule) {
    if (!player.isHoldingScrewdriver()) return false;
    std::optional<uint8_t> meta = world.getBlockMeta(position);
    if (meta) MachineBlockRules::setMeta(world, position, turned(rule, *meta), true);
    // The click is used up even when no meta could be read, so a held screwdriver never opens the
    // panel.
    return true;
}

void MachineBlockRules::openPanel(LocalWorld& world, Player& player, Block::Position position,
                                  const std::string& controllerId, const std::string& milestoneId,
                                  int achievementIndex) {
    // Granted before the controller is looked up, so the achievement does not depend on the panel
    // opening.
    if (!milestoneId.empty()) player.achieve(milestoneId, achievementIndex);
    // A panel id without a controller is a fault of the build: the click opens nothing.
    if (!controllerRegistry.isRegistered(controllerId)) {
        Log::error(formatString("The machine block at $+ names the panel \"$+\", which no controller is registered under.",
                                position, controllerId));
        return;
    }
    player.connectController<InventoryController>(controllerId, world.getMachine(position));
}

void MachineBlockRules::interact(LocalWorld& world, Player& player, Block::Position position, Turn rule,
                                 const std::string& controllerId, const std::string& milestoneId,
                                 int achievementIndex) {
    if (tryScrewdriver(world, player, position, rule)) return;
    openPanel(world, player, position, controllerId, milestoneId, achievementIndex);
}
