/*
 * Keeps a charge per stack and moves energy in and out of it within 0 and the capacity. Pulls and
 * pushes from machines go through the charge_amounts helpers, while a chemical reactor calls
 * updateChemicalReactor, which hands over to updateIn to refill from the energy input. The
 * "energy" option sets the charge directly.
 */
#include "items/Battery.h"

#include <algorithm>
#include <ostream>

#include "core/Format.h"
#include "items/ChargeAmounts.h"
#include "entities/Player.h"
#include "items/IChemicalReactorAccess.h"
#include "machines/MChemicalReactor.h"

Battery::Battery(std::string name) : StatefulItem(std::move(name)) {
    // The returned text is the error message; an empty one means the value was stored. Both ends,
    // 0 and 5000, are allowed.
    addOption<int>("energy", [this](ItemStack& stack, int value) -> std::string {
        if (value < 0 || value > capacity)
            return formatString("Energy must be between 0 and $+", capacity);
        state(stack) = value;
        return {};
    });
}

int Battery::pullEnergy(ItemStack& stack, int amount) const {
    return charge_amounts::take(state(stack), amount);
}

int Battery::pushEnergy(ItemStack& stack, int amount) const {
    return charge_amounts::give(state(stack), capacity, amount);
}

std::string Battery::getDisplayName(const ItemStack&) const {
    return "Battery";
}

// A merged stack has a single state, so the charges must be equal or one of them would be lost.
bool Battery::canMerge(const ItemStack& a, const ItemStack& b) const {
    return a.getItem() == this && b.getItem() == this && getEnergy(a) == getEnergy(b);
}

void Battery::onMovedBy(Player& player, const ItemStack& stack) const {
    Item::onMovedBy(player, stack);
    if (getEnergy(stack) > 0)
        player.achieve("main:Electronics", 4);
}

void Battery::getCheatStacks(const ItemStack& base, std::vector<ItemStack>& out) const {
    out.push_back(base);
    ItemStack full = base;
    state(full) = capacity;
    out.push_back(full);
}

void Battery::draw(GraphicsContext&, int, int, const ItemStack&) const {}
void Battery::draw3D(GraphicsContext&, WorldDisplay&, const glm::vec3&, const ItemStack&) const {}
void Battery::drawFlat(GraphicsContext&, WorldDisplay&, const glm::mat4&, const ItemStack&) const {}

void Battery::describeInChemicalReactor(const ItemStack&, std::ostream& text) const {
    text << "Powers electric components in reactor.\n"
         << "Automatically recharges from energy input.\n";
}

void Battery::updateChemicalReactor(ItemStack& stack, MChemicalReactor& reactor) const {
    // A reactor that does not offer the access interface leaves the battery as it is.
    if (auto* access = dynamic_cast<IChemicalReactorAccess*>(&reactor))
        updateIn(stack, *access);
}

void Battery::updateIn(ItemStack& stack, IChemicalReactorAccess& reactor) const {
    int room = capacity - getEnergy(stack);
    // A full battery must not drain the input, as it could not keep the energy.
    if (room <= 0)
        return;
    int drained = reactor.drainEnergyInput(room);
    // At 4800 J the room is 200, so at most 200 is added and the charge ends at 5000 or less. The
    // min holds that limit even if the reactor reports more than was asked for.
    if (drained > 0)
        state(stack) += std::min(drained, room);
}
