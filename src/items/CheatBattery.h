#pragma once
// Gives every joule asked of it and takes none.
#include <string>

#include "items/BasicItem.h"
#include "items/IEnergyContainingItem.h"

class CheatBattery : public BasicItem, public IEnergyContainingItem {
public:
    explicit CheatBattery(std::string name);
    int pullEnergy(ItemStack& stack, int amount) const override;
    int pushEnergy(ItemStack& stack, int amount) const override;
};
