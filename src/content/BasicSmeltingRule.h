#pragma once
// One fixed pair: stacks like the input (same kind and state) give the output.
#include "content/SmeltingRule.h"

class BasicSmeltingRule : public SmeltingRule {
public:
    // The input holds one item (the program stops otherwise).
    BasicSmeltingRule(ItemStack input, ItemStack output);
    bool canSmelt(const ItemStack& stack) const override;
    ItemStack getSmeltingResult(const ItemStack& stack) const override;

    const ItemStack& getInput() const { return input; }
    const ItemStack& getOutput() const { return output; }

private:
    ItemStack input;
    ItemStack output;
};
