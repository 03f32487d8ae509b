#include "blocks/kinds/Sapling.h"

#include "World/LocalWorld.h"

Sapling::Sapling(std::string name, std::string displayName, Tree::Sculpture& shape)
    : SpriteBlock(std::move(name), std::move(displayName), 30, std::vector<std::string>{"alive", "dead"}),
      shape(shape) {}

bool Sapling::canManuallyDig() {
    return true;
}

bool Sapling::canPlace(LocalWorld& world, IWorldActor&, Position position, Side, uint8_t&) {
    Block* below = world.getBlockAt(position + Side::Bottom.out());
    return below && below->getName() == "main:farmland";
}

void Sapling::onNeighborUpdated(LocalWorld& world, Position position, Side side) {
    if (side != Side::Bottom) return;
    Block* below = world.getBlockAt(position + Side::Bottom.out());
    if (below && below->getName() != "main:farmland") world.breakBlock(position, true);
}

void Sapling::getHarvestedStacks(LocalWorld& world, Position position, std::vector<ItemStack>& out) {
    if (world.getBlockMeta(position).value_or(0) & 1) return;
    Block::getHarvestedStacks(world, position, out);
}

bool Sapling::isIntersectedBy(World&, Position, const BoundingBox<fixed>&) {
    return false;
}
