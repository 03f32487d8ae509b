/*
 * Returns the stored output for a matching stack and an empty stack otherwise, without comparing
 * counts.
 */
#include "content/BasicMaceratorRule.h"

BasicMaceratorRule::BasicMaceratorRule(ItemStack input, ItemStack output) : input(input), output(output) {}

ItemStack BasicMaceratorRule::getMaceratorOutput(const ItemStack& stack) const {
    if (stack.isEmpty() || input.isEmpty() || !stack.canMergeFrom(input))
        return ItemStack();
    return output;
}
