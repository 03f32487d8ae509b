/*
 * Doubles the item's own grinding output, capped at Item::maxEncodableCount, and passes an empty
 * output on unchanged as "does not apply".
 */
#include "content/MaceratorGrindingRule.h"

#include <algorithm>

ItemStack MaceratorGrindingRule::getMaceratorOutput(const ItemStack& stack) const {
    if (stack.isEmpty())
        return ItemStack();
    ItemStack output = stack.getItem()->getGrindingOutput(stack);
    if (!output.isEmpty())
        output.setStackSize(std::min(output.getStackSize() * 2, Item::maxEncodableCount));
    return output;
}
