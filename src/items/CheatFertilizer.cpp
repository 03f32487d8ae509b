/*
 * Raises farmland nutrition through the block's meta value, leaving other blocks and the stack
 * alone.
 */
#include "items/CheatFertilizer.h"

#include "World/LocalWorld.h"
#include "blocks/kinds/FarmLand.h"

CheatFertilizer::CheatFertilizer(std::string name)
    : BasicItem(std::move(name), "Cheat Fertilizer", "cheatFertilizer") {
    setMaxStackSize(1);
}

void CheatFertilizer::onUse(LocalWorld& world, IWorldActor&, ItemStack&, const glm::vec<3, cint<int>>& position,
                            Side) const {
    std::optional<uint8_t> meta = world.getBlockMeta(position);
    if (!meta || !dynamic_cast<FarmLand*>(world.getBlockAt(position)))
        return;
    // Sets the two low bits and keeps the rest, so meta 4 becomes 7.
    world.setBlockMeta(position, static_cast<uint8_t>(*meta | 3), false);
}
