#pragma once
// Says whether a stack burns and for how many world steps one item burns.
class ItemStack;

class FuelRule {
public:
    virtual ~FuelRule() = default;
    virtual bool isValidFuel(const ItemStack& stack) const = 0;
    virtual int getFuelAmount(const ItemStack& stack) const = 0;
};
