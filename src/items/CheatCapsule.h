#pragma once
// An endless supply of one fluid: it gives whatever is asked and takes
// nothing.
#include <string>

#include "items/BasicItem.h"
#include "items/IEquipment.h"
#include "items/IFluidContainingItem.h"

class CheatCapsule : public BasicItem, public IFluidContainingItem, public IEquipment {
public:
    // The fluid's display name is read when shown, so the kind can be built
    // before the fluid table is filled (it must be filled before use).
    CheatCapsule(std::string name, std::string fluid, std::string icon);

    std::string getDisplayName(const ItemStack& stack) const override;
    std::string getFluidName(const ItemStack& stack) const override;
    int getFluidAmount(const ItemStack& stack) const override;
    int pullFluid(ItemStack& stack, const std::string& fluidName, int amount) const override;
    int pushFluid(ItemStack& stack, const std::string& fluidName, int amount) const override;
    int pullFluidForEquipment(ItemStack& stack, const std::string& fluidName, int amount) const override;
    std::string getEquipmentDesc() const override;

private:
    std::string fluidDisplayName() const;

    std::string fluid;
};
