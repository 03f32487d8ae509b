/*
 * Keeps a tank of fluid in the stack's state and turns it into thrust. Pushing and pulling keep
 * the amount between 0 and capacity, generateThrust burns one unit per call that gives thrust, and
 * onPlayerUpdating tops the tank up from the wearer's equipment. Draining to zero leaves the
 * fluid's name in place, and that name is what lets an empty jetpack refuel itself. Methods that
 * may change nothing read through a const stack first, since mutable access gives a stack without
 * a state a fresh one.
 */
#include "items/Jetpack.h"

#include <algorithm>

#include "entities/Player.h"

Jetpack::Jetpack(std::string name) : StatefulItem(std::move(name)) {}

std::string Jetpack::getDisplayName(const ItemStack&) const {
    return "Jetpack";
}

bool Jetpack::canMerge(const ItemStack& a, const ItemStack& b) const {
    // Fluid names are not compared, so two drained jetpacks merge whatever they last held.
    return a.getItem() == this && b.getItem() == this && state(a).amount == 0 && state(b).amount == 0;
}

void Jetpack::onEquippedBy(Player& player, const ItemStack& stack) const {
    Item::onEquippedBy(player, stack);
    if (state(stack).amount != 0)
        player.achieve("main:Drip", 5);
}

void Jetpack::getCheatStacks(const ItemStack& base, std::vector<ItemStack>& out) const {
    out.push_back(base);
    ItemStack full = base;
    state(full) = JetpackState{"main:petrol", capacity};
    out.push_back(full);
}

void Jetpack::draw(GraphicsContext&, int, int, const ItemStack&) const {}
void Jetpack::draw3D(GraphicsContext&, WorldDisplay&, const glm::vec3&, const ItemStack&) const {}
void Jetpack::drawFlat(GraphicsContext&, WorldDisplay&, const glm::mat4&, const ItemStack&) const {}

int Jetpack::pullFluid(ItemStack& stack, const std::string& fluidName, int amount) const {
    const JetpackState& held = state(static_cast<const ItemStack&>(stack));
    if (amount <= 0 || fluidName != held.fluid)
        return 0;
    int taken = std::min(amount, held.amount);
    state(stack).amount -= taken;
    return taken;
}

int Jetpack::pushFluid(ItemStack& stack, const std::string& fluidName, int amount) const {
    if (amount <= 0)
        return 0;
    const JetpackState& held = state(static_cast<const ItemStack&>(stack));
    if (fluidName != held.fluid) {
        // A fluid other than the named one gets in only if it is petrol and the tank is unnamed or
        // drained.
        if ((!held.fluid.empty() && held.amount != 0) || fluidName != "main:petrol")
            return 0;
        state(stack).fluid = fluidName;
    }
    // Read afresh, because naming the fluid may have given the stack a new state that `held` does
    // not refer to. With 9900 held, a push of 300 accepts 100.
    int accepted = std::min(capacity - state(static_cast<const ItemStack&>(stack)).amount, amount);
    state(stack).amount += accepted;
    return accepted;
}

float Jetpack::getThrust(const ItemStack& stack) const {
    return state(stack).amount <= 0 ? 0.0f : 0.013f;
}

ItemStack Jetpack::shownToOthers(const ItemStack& stack) const {
    ItemStack shown = Item::shownToOthers(stack);
    const JetpackState& held = state(stack);
    if (held.amount > 0) state(shown) = JetpackState{held.fluid, capacity};
    return shown;
}

float Jetpack::generateThrust(ItemStack& stack) const {
    float given = getThrust(stack);
    if (given != 0.0f)
        state(stack).amount -= 1;
    return given;
}

void Jetpack::onPlayerUpdating(Player& player, ItemStack& stack) const {
    const JetpackState& held = state(static_cast<const ItemStack&>(stack));
    // A jetpack that never held a fluid has no name to ask for, so it must first be filled through
    // pushFluid.
    if (held.fluid.empty() || held.amount >= capacity)
        return;
    std::string fluid = held.fluid;
    int missing = capacity - held.amount;
    int pulled = player.pullFluidFromEquipment(fluid, missing);
    if (pulled > 0)
        state(stack).amount += std::min(pulled, missing);
}

std::string Jetpack::getGadgetControllerID() const {
    return "main:JetpackController";
}

std::string Jetpack::getEquipmentDesc() const {
    return "When fuelled and equipped, hold JUMP mid-air to fly.";
}
