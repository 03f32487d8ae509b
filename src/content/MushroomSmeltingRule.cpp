/*
 * Goes by the ending of the block's name; getSmeltingResult repeats that test, so a stack canSmelt
 * refuses gives the empty stack.
 */
#include "content/MushroomSmeltingRule.h"

#include "blocks/Block.h"

bool MushroomSmeltingRule::canSmelt(const ItemStack& stack) const {
    Block* block = stack.getBlock();
    return block && block->isSuffixed("Mushroom");
}

ItemStack MushroomSmeltingRule::getSmeltingResult(const ItemStack& stack) const {
    return canSmelt(stack) ? ItemStack("main:cookedMushroom", 1) : ItemStack();
}
