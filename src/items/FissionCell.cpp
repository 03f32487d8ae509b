/*
 * Drives one fuel cell of the reactor. An update first tries to consume fuel, and only then yields
 * energy and heat and registers the cell as active. Overheating takes a separate path, which calls
 * the meltdown and advances a count in the stack's state up to the explosion. Both hooks reach the
 * reactor through a cast to its access interface; a failed cast changes nothing.
 */
#include "items/FissionCell.h"

#include <ostream>

#include "content/FluidRegistry.h"
#include "gui/Color.h"
#include "items/INuclearReactorAccess.h"
#include "machines/MNuclearReactor.h"
#include "panels/NuclearReactorController.h"

FissionCell::FissionCell(std::string name, std::string displayName, std::string icon, std::string fuel,
                         int32_t energyPerTick, int32_t maxOverheats)
    : StatefulItem(std::move(name)), displayName(std::move(displayName)), icon(std::move(icon)),
      fuel(std::move(fuel)), energyPerTick(energyPerTick), maxOverheats(maxOverheats) {}

std::string FissionCell::getDisplayName(const ItemStack&) const {
    return displayName;
}

void FissionCell::draw(GraphicsContext&, int, int, const ItemStack&) const {}
void FissionCell::draw3D(GraphicsContext&, WorldDisplay&, const glm::vec3&, const ItemStack&) const {}
void FissionCell::drawFlat(GraphicsContext&, WorldDisplay&, const glm::mat4&, const ItemStack&) const {}

void FissionCell::describeInNuclearReactor(const ItemStack&, std::ostream& text) const {
    Fluid* fluid = fluidRegistry.getFluidByName(fuel);
    text << "Pumps in 1 " << (fluid ? fluid->getDisplayName() : fuel) << " per tick.\n"
         << "Outputs " << energyPerTick << " J/t.\n"
         << "Generates heat.\n";
}

bool FissionCell::updateNuclearReactor(ItemStack& stack, MNuclearReactor& reactor, glm::ivec2 cell) const {
    auto* access = dynamic_cast<INuclearReactorAccess*>(&reactor);
    // A failed cast reports the same false as a step without fuel.
    return access && updateIn(stack, *access, cell);
}

bool FissionCell::updateIn(ItemStack&, INuclearReactorAccess& reactor, glm::ivec2 cell) const {
    // Must come first: without fuel the step ends with no energy, no heat and no active cell.
    if (!reactor.tryConsumeFluid(fuel, 1))
        return false;
    reactor.generateEnergy(energyPerTick);
    reactor.heatCell(cell, 2100);
    reactor.addActiveFissionCell();
    return true;
}

float FissionCell::getHeatConductivity(const ItemStack&) const {
    return 0.3f;
}

void FissionCell::onOverheating(ItemStack& stack, MNuclearReactor& reactor, glm::ivec2) const {
    if (auto* access = dynamic_cast<INuclearReactorAccess*>(&reactor))
        overheatIn(stack, *access);
}

void FissionCell::overheatIn(ItemStack& stack, INuclearReactorAccess& reactor) const {
    reactor.meltdown();
    // A reference into the stack's state, so the increment needs no separate write back.
    uint32_t& overheats = state(stack);
    // The count stops at the limit: the reactor has exploded by then.
    if (overheats < static_cast<uint32_t>(maxOverheats))
        ++overheats;
    // Tested after the increment, so with a limit of 3 the third overheated step explodes. A count
    // already at the limit calls explode again.
    if (overheats == static_cast<uint32_t>(maxOverheats))
        reactor.explode();
}

glm::vec4 FissionCell::getNuclearReactorSlotHighlight(const ItemStack&, NuclearReactorController& panel,
                                                      glm::ivec2 cell) const {
    return panel.getCellTemperature(cell) >= 5000 ? Color::warning : glm::vec4(0.0f);
}
