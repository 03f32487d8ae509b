/*
 * Spends one item to raise farmland nutrition while keeping its water level. The checks come
 * before any change, so a use without effect costs nothing.
 */
#include "items/Compost.h"

#include "World/LocalWorld.h"
#include "blocks/Block.h"
#include "blocks/kinds/FarmLand.h"
#include "items/IWorldActor.h"
#include "items/ItemStack.h"

Compost::Compost(std::string name) : BasicItem(std::move(name), "Compost", "compost") {}

void Compost::onUse(LocalWorld& world, IWorldActor& actor, ItemStack& stack, const glm::vec<3, cint<int>>& position,
                    Side) const {
    Block* block = world.getBlockAt(position);
    std::optional<uint8_t> meta = world.getBlockMeta(position);
    if (!block || !meta || block->getName() != "main:farmland")
        return;
    int nutrition = FarmLand::getNutritionFromMeta(*meta);
    int water = FarmLand::getWaterLevelFromMeta(*meta);
    // Values 0 and 1 rise to 1 and 2; from 2 on the item is kept.
    if (nutrition > 1)
        return;
    world.setBlockMeta(position, FarmLand::makeUpdatedMeta(*meta, nutrition + 1, water), false);
    stack.extractOne();
    actor.achieve("main:Agriculture", 7);
}
