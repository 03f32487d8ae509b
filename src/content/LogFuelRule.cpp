/*
 * Judges fuel by the ending of the block's name; a stack without a block is refused.
 */
#include "content/LogFuelRule.h"

#include "blocks/Block.h"
#include "items/ItemStack.h"

bool LogFuelRule::isValidFuel(const ItemStack& stack) const {
    Block* block = stack.getBlock();
    return block && block->isSuffixed("Log");
}

int LogFuelRule::getFuelAmount(const ItemStack&) const {
    return 80;
}
