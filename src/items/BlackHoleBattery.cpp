/*
 * Keeps no charge: a push reports its whole amount as accepted, or 0 when negative, and a pull
 * returns 0.
 */
#include "items/BlackHoleBattery.h"

#include <algorithm>

BlackHoleBattery::BlackHoleBattery(std::string name)
    : BasicItem(std::move(name), "Black Hole Battery", "blackHoleBattery") {
    setMaxStackSize(1);
}

int BlackHoleBattery::pullEnergy(ItemStack&, int) const {
    return 0;
}

int BlackHoleBattery::pushEnergy(ItemStack&, int amount) const {
    return std::max(amount, 0);
}
