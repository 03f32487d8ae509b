/*
 * Answers smelting queries from one stored pair of stacks.
 */
#include "content/BasicSmeltingRule.h"

#include "core/Log.h"

BasicSmeltingRule::BasicSmeltingRule(ItemStack input, ItemStack output) : input(input), output(output) {
    // The queries below do not compare counts, so a larger input would be smelted as if one item
    // were enough.
    if (input.getStackSize() != 1)
        crash("BasicSmeltingRule created with an input stack bigger than 1! Currently unsupported!");
}

bool BasicSmeltingRule::canSmelt(const ItemStack& stack) const {
    return !stack.isEmpty() && input.canMergeFrom(stack);
}

ItemStack BasicSmeltingRule::getSmeltingResult(const ItemStack& stack) const {
    return canSmelt(stack) ? output : ItemStack();
}
