/*
 * Looks a stack up from two sides: a stack that burns gets one panel in the consuming list, and a
 * stack that is a listed machine gets one panel per fuel found in the item registry. The two tests
 * are independent, so one stack can fill both lists. Either way the panel comes from the same
 * helper, which draws the burn amount and leaves the framing to the base class.
 */
#include "ingame/FuelUsageProvider.h"

#include "content/FuelRuleRegistry.h"
#include "core/Format.h"
#include "gui/Center.h"
#include "gui/Column.h"
#include "gui/Deck.h"
#include "gui/widgets/UsageDemoFlame.h"
#include "gui/widgets/UsageDemoSlot.h"
#include "ingame/ItemUsageRequest.h"
#include "items/ItemRegistry.h"

const std::vector<std::string> FuelUsageProvider::fuelConsumingMachines = {"main:stonePot", "main:ironPot",
                                                                           "main:steamGenerator"};

void FuelUsageProvider::getItemUsages(const ItemStack& stack, ItemUsageRequest& request) {
    if (fuelRuleRegistry.isValidFuel(stack)) request.consuming.push_back(makeUsagePanel(stack, request));
    // Leaves early so that the walk over the whole registry is made just for machines.
    if (!isFuelConsumingMachine(stack)) return;
    std::vector<ItemStack> all;
    itemRegistry.getAllStacks(all);
    for (const ItemStack& fuel : all)
        if (fuelRuleRegistry.isValidFuel(fuel)) request.asMachine.push_back(makeUsagePanel(fuel, request));
}

bool FuelUsageProvider::isFuelConsumingMachine(const ItemStack& stack) {
    for (const std::string& machine : fuelConsumingMachines)
        if (isMachineBlock(stack, machine)) return true;
    return false;
}

Widget* FuelUsageProvider::makeUsagePanel(const ItemStack& fuel, ItemUsageRequest& request) {
    const unsigned amount = fuelRuleRegistry.getFuelAmount(fuel);
    Widget* body = new Center(new Deck<Column, Center>(
        new UsageDemoFlame(amount), new UsageDemoSlot(fuel, request, formatString("Fuel: $+", amount))));
    // The qualification is needed: this class's own two-argument function of the same name hides
    // the one in the base class.
    return ItemUsageProvider::makeUsagePanel(fuelConsumingMachines, "Fuel", request, body);
}
