/*
 * Answers fluid requests from a fixed fluid name and constants, neither reading nor changing the
 * stacks passed in. The base class gets an empty display name because getDisplayName builds the
 * text from the fluid table on each call.
 */
#include "items/CheatCapsule.h"

#include <algorithm>

#include "content/FluidRegistry.h"
#include "core/Format.h"

CheatCapsule::CheatCapsule(std::string name, std::string fluid, std::string icon)
    : BasicItem(std::move(name), std::string(), std::move(icon)), fluid(std::move(fluid)) {
    setMaxStackSize(1);
}

std::string CheatCapsule::fluidDisplayName() const {
    Fluid* known = fluidRegistry.getFluidByName(fluid);
    // A fluid that is not in the table shows under its raw name.
    return known ? known->getDisplayName() : fluid;
}

std::string CheatCapsule::getDisplayName(const ItemStack&) const {
    return fluidDisplayName() + " Cheat Capsule";
}

std::string CheatCapsule::getFluidName(const ItemStack&) const {
    return fluid;
}

int CheatCapsule::getFluidAmount(const ItemStack&) const {
    // Pulls are not limited by this figure: a request for 150000 yields 150000.
    return 99999;
}

int CheatCapsule::pullFluid(ItemStack&, const std::string&, int amount) const {
    return std::max(amount, 0);
}

int CheatCapsule::pushFluid(ItemStack&, const std::string&, int) const {
    return 0;
}

int CheatCapsule::pullFluidForEquipment(ItemStack&, const std::string&, int amount) const {
    return std::max(amount, 0);
}

std::string CheatCapsule::getEquipmentDesc() const {
    return formatString("Contains infinite $+", fluidDisplayName());
}
