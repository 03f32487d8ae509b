#pragma once
// Stacks like one given stack (same kind and state, any count) burn for a
// fixed time.
#include <cstdint>

#include "content/FuelRule.h"
#include "items/ItemStack.h"

class BasicFuelRule : public FuelRule {
public:
    BasicFuelRule(ItemStack stack, uint32_t amount);
    bool isValidFuel(const ItemStack& stack) const override;
    int getFuelAmount(const ItemStack& stack) const override;

private:
    ItemStack stack;
    uint32_t amount;
};
