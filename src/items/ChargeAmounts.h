#pragma once
// Moving energy out of and into a charge held in an item stack's state:
// nothing for amounts of 0 or less, never below zero or above capacity.
#include <algorithm>
#include <cstdint>

namespace charge_amounts {

// Takes up to `amount` from `energy`; what was taken.
inline int take(int32_t& energy, int amount) {
    if (amount <= 0) return 0;
    const int taken = std::min(energy, amount);
    energy -= taken;
    return taken;
}

// Adds up to `amount` while `energy` stays within `capacity`; what was added.
inline int give(int32_t& energy, int capacity, int amount) {
    if (amount <= 0) return 0;
    const int accepted = std::min(capacity - energy, amount);
    energy += accepted;
    return accepted;
}

} // namespace charge_amounts
