#pragma once
// Says what one item of a stack becomes when it is smelted.
#include "items/ItemStack.h"

class SmeltingRule {
public:
    virtual ~SmeltingRule() = default;
    virtual bool canSmelt(const ItemStack& stack) const = 0;
    // The empty stack when the rule does not apply.
    virtual ItemStack getSmeltingResult(const ItemStack& stack) const = 0;
};
