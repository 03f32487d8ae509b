#pragma once
// What burns as fuel in the stone pot, the iron pot and the steam generator,
// and for how long; each of these machines is shown with every fuel.
#include <string>
#include <vector>

#include "ingame/ItemUsageProvider.h"

class FuelUsageProvider : public ItemUsageProvider {
public:
    void getItemUsages(const ItemStack& stack, ItemUsageRequest& request) override;

    // The fuel-burning machine blocks, in the order of the panels' icons.
    static const std::vector<std::string> fuelConsumingMachines;

private:
    static bool isFuelConsumingMachine(const ItemStack& stack);
    static Widget* makeUsagePanel(const ItemStack& fuel, ItemUsageRequest& request);
};
