#pragma once
// Says what one item of a stack becomes in the macerator.
#include "items/ItemStack.h"

class MaceratorRule {
public:
    virtual ~MaceratorRule() = default;
    // The empty stack when the rule does not apply.
    virtual ItemStack getMaceratorOutput(const ItemStack& stack) const = 0;
};
