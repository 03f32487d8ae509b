#pragma once
// Swallows every joule pushed into it and gives none.
#include <string>

#include "items/BasicItem.h"
#include "items/IEnergyContainingItem.h"

class BlackHoleBattery : public BasicItem, public IEnergyContainingItem {
public:
    explicit BlackHoleBattery(std::string name);
    int pullEnergy(ItemStack& stack, int amount) const override;
    int pushEnergy(ItemStack& stack, int amount) const override;
};
