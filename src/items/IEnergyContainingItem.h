#pragma once
// Items that store energy.

class ItemStack;

class IEnergyContainingItem {
public:
    virtual ~IEnergyContainingItem() = default;
    // Up to `amount` out of the item; the amount taken.
    virtual int pullEnergy(ItemStack& stack, int amount) const = 0;
    // Up to `amount` into the item; the amount accepted.
    virtual int pushEnergy(ItemStack& stack, int amount) const = 0;
};
