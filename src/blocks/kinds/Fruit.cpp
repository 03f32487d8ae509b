/*
 * Sets up a fruit block that yields one item and breaks when the block above stops being leaves.
 */
#include "blocks/kinds/Fruit.h"

#include "World/LocalWorld.h"
#include "blocks/kinds/Leaves.h"
#include "core/Sound.h"
#include "items/ItemStack.h"

Fruit::Fruit(std::string name, std::string displayName, std::string itemName)
    : BasicBlock(std::move(name), std::move(displayName), 5, SpriteBlock::noTexture), itemName(std::move(itemName)) {
    digManually(Sound::leavesDigging);
    withBreakingSound(Sound::leavesBreaking);
}

void Fruit::getHarvestedStacks(LocalWorld&, Position, std::vector<ItemStack>& out) {
    ItemStack stack(itemName, 1);
    // An empty stack is not handed out.
    if (!stack.isEmpty()) out.push_back(std::move(stack));
}

void Fruit::onNeighborUpdated(LocalWorld& world, Position position, Side side) {
    if (side != Side::Top) return;
    Block* above = world.getBlockAt(position + Side::Top.out());
    // A null block above is not proof that the leaves are gone, so the fruit stays.
    if (above && !Leaves::isLeaves(*above)) world.breakBlock(position, true);
}
