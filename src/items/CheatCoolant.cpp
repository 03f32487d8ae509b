/*
 * Sets the cell's temperature outright instead of adding or removing heat, so the result does not
 * depend on how hot the cell was. The reactor hook reaches the cell through a cast to the access
 * interface and does nothing if that cast fails.
 */
#include "items/CheatCoolant.h"

#include <ostream>

#include "items/INuclearReactorAccess.h"
#include "machines/MNuclearReactor.h"

CheatCoolant::CheatCoolant(std::string name) : BasicItem(std::move(name), "Cheat Coolant", "cheatCoolant") {
    setMaxStackSize(1);
}

void CheatCoolant::describeInNuclearReactor(const ItemStack&, std::ostream& text) const {
    text << "Cools its cell to 0 K instantly.\n";
}

bool CheatCoolant::updateNuclearReactor(ItemStack&, MNuclearReactor& reactor, glm::ivec2 cell) const {
    if (auto* access = dynamic_cast<INuclearReactorAccess*>(&reactor))
        updateIn(*access, cell);
    return false;
}

void CheatCoolant::updateIn(INuclearReactorAccess& reactor, glm::ivec2 cell) const {
    reactor.setCellTemperature(cell, 0);
}

float CheatCoolant::getHeatConductivity(const ItemStack&) const {
    return 0.3f;
}
