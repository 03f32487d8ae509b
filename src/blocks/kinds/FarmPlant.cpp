#include "blocks/kinds/FarmPlant.h"

#include "World/LocalWorld.h"

FarmPlant::FarmPlant(std::string name, std::string displayName, const std::vector<std::string>& stateNames)
    : SpriteBlock(std::move(name), std::move(displayName), 4.0f, stateNames) {}

bool FarmPlant::canPlace(LocalWorld& world, IWorldActor&, Position position, Side, uint8_t&) {
    Block* below = world.getBlockAt(position + Side::Bottom.out());
    return below && below->getName() == "main:farmland";
}

void FarmPlant::getHarvestedStacks(LocalWorld& world, Position position, std::vector<ItemStack>& out) {
    uint8_t meta = world.getBlockMeta(position).value_or(0);
    int stage = meta & 3;
    if (stage == 2) getFarmHarvest((meta >> 2) & 3, out);
    else if (stage != 3) Block::getHarvestedStacks(world, position, out);
}

bool FarmPlant::isIntersectedBy(World&, Position, const BoundingBox<fixed>&) {
    return false;
}

bool FarmPlant::canManuallyDig() {
    return true;
}

bool FarmPlant::canSweepAway() {
    return true;
}
