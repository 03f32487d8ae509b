#pragma once
// Every log block burns for 80 steps.
#include "content/FuelRule.h"

class LogFuelRule : public FuelRule {
public:
    bool isValidFuel(const ItemStack& stack) const override;
    int getFuelAmount(const ItemStack& stack) const override;
};
