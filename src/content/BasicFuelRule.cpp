/*
 * Matches candidates against one stored stack; an empty stack on either side never matches.
 */
#include "content/BasicFuelRule.h"

BasicFuelRule::BasicFuelRule(ItemStack stack, uint32_t amount) : stack(stack), amount(amount) {}

bool BasicFuelRule::isValidFuel(const ItemStack& candidate) const {
    return !stack.isEmpty() && !candidate.isEmpty() && stack.canMergeFrom(candidate);
}

int BasicFuelRule::getFuelAmount(const ItemStack&) const {
    // The candidate is not checked here, so ask isValidFuel() first.
    return static_cast<int>(amount);
}
