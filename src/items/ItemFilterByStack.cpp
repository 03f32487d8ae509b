/*
 * Compares a stack with a fixed list and accepts at the first entry that can merge from it; an
 * empty list matches nothing.
 */
#include "items/ItemFilterByStack.h"

#include <utility>

ItemFilterByStack::ItemFilterByStack(std::vector<ItemStack> stacks) : stacks(std::move(stacks)) {}

bool ItemFilterByStack::matches(const ItemStack& stack) const {
    for (const ItemStack& listed : stacks)
        if (listed.canMergeFrom(stack))
            return true;
    return false;
}
