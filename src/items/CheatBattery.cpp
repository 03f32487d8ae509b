/*
 * Answers energy requests without touching the stack, so there is no charge to run down; negative
 * requests yield 0.
 */
#include "items/CheatBattery.h"

#include <algorithm>

CheatBattery::CheatBattery(std::string name) : BasicItem(std::move(name), "Cheat Battery", "cheatBattery") {
    setMaxStackSize(1);
}

int CheatBattery::pullEnergy(ItemStack&, int amount) const {
    return std::max(amount, 0);
}

int CheatBattery::pushEnergy(ItemStack&, int) const {
    return 0;
}
