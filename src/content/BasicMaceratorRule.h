#pragma once
// One fixed pair: stacks like the input (same kind and state) give the output.
#include "content/MaceratorRule.h"

class BasicMaceratorRule : public MaceratorRule {
public:
    BasicMaceratorRule(ItemStack input, ItemStack output);
    ItemStack getMaceratorOutput(const ItemStack& stack) const override;

private:
    ItemStack input;
    ItemStack output;
};
