#pragma once
// Items that hold one fluid.
#include <string>

class ItemStack;

class IFluidContainingItem {
public:
    virtual ~IFluidContainingItem() = default;
    virtual std::string getFluidName(const ItemStack& stack) const = 0;
    virtual int getFluidAmount(const ItemStack& stack) const = 0;
    // Up to `amount` of the fluid out of the item; the amount taken.
    virtual int pullFluid(ItemStack& stack, const std::string& fluidName, int amount) const = 0;
    // Up to `amount` of the fluid into the item; the amount accepted.
    virtual int pushFluid(ItemStack& stack, const std::string& fluidName, int amount) const = 0;
};
