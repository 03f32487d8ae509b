/*
 * Passes the names and icon to the base item and lets 64 upgrades share a stack.
 */
#include "items/MachineUpgrade.h"

#include <utility>

MachineUpgrade::MachineUpgrade(std::string name, std::string displayName, std::string icon, int32_t speed,
                               int32_t efficiency)
    : BasicItem(std::move(name), std::move(displayName), std::move(icon)), speed(speed), efficiency(efficiency) {
    setMaxStackSize(64);
}
