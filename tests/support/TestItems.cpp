/*
 * Defines the battery's behaviour and fills the global item registry with the test kinds. The
 * option setters and energy methods work on the same ChargeState of a stack, so each sees what the
 * others wrote. battery() relies on "main:battery" being registered, so registerTestItems comes
 * first.
 */
#include "support/TestItems.h"

#include <algorithm>

#include "core/Format.h"
#include "items/ItemRegistry.h"

namespace testitems {

Battery::Battery(std::string name) : StatefulItem(std::move(name)) {
    // A negative value returns the message before the state is touched, so the old charge stays.
    addOption<int>("charge", [this](ItemStack& stack, int value) -> std::string {
        if (value < 0)
            return "The charge must not be negative.";
        state(stack).charge = value;
        return {};
    });
    addOption<std::string>("label", [this](ItemStack& stack, std::string value) -> std::string {
        state(stack).label = std::move(value);
        return {};
    });
}

std::string Battery::getDisplayName(const ItemStack& stack) const {
    return formatString("Battery ($+ J)", state(stack).charge);
}

// Gives at most what is held: asking 25 of a charge of 10 returns 10 and leaves 0.
int Battery::pullEnergy(ItemStack& stack, int amount) const {
    ChargeState& held = state(stack);
    int taken = std::min(amount, held.charge);
    held.charge -= taken;
    return taken;
}

// There is no capacity limit, so the whole amount is reported as accepted.
int Battery::pushEnergy(ItemStack& stack, int amount) const {
    state(stack).charge += amount;
    return amount;
}

Battery& registerTestItems() {
    itemRegistry.registerAllItems();
    itemRegistry.registerItem<PlainItem>("main:stick", "Stick");
    itemRegistry.registerItem<PlainItem>("main:ironIngot", "Iron Ingot");
    itemRegistry.registerItem<PlainItem>("main:pickaxe", "Pickaxe")->setMaxStackSize(1);
    itemRegistry.registerItem<PlainItem>("main:hidden", "<Hidden>");
    return *itemRegistry.registerItem<Battery>("main:battery");
}

Item* kind(const std::string& name) {
    return itemRegistry.getItemByName(name);
}

Battery& battery() {
    return *dynamic_cast<Battery*>(itemRegistry.getItemByName("main:battery"));
}

} // namespace testitems
