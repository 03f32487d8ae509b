/*
 * Moves a cell's temperature part of the way to 300 K on each update, which also warms cells that
 * are colder. It reads the temperature first and passes the signed change to heatCell.
 */
#include "items/Fan.h"

#include <cmath>
#include <ostream>

#include "items/INuclearReactorAccess.h"
#include "machines/MNuclearReactor.h"

Fan::Fan(std::string name, std::string displayName, std::string icon, float airflow)
    : BasicItem(std::move(name), std::move(displayName), std::move(icon)), airflow(airflow) {
    setMaxStackSize(1);
}

void Fan::describeInNuclearReactor(const ItemStack&, std::ostream& text) const {
    text << "Cools its cell to the room temperature.\n"
         << static_cast<int>(std::floor(airflow * 100.0f)) << "% airflow\n";
}

bool Fan::updateNuclearReactor(ItemStack&, MNuclearReactor& reactor, glm::ivec2 cell) const {
    if (auto* access = dynamic_cast<INuclearReactorAccess*>(&reactor))
        updateIn(*access, cell);
    return false;
}

void Fan::updateIn(INuclearReactorAccess& reactor, glm::ivec2 cell) const {
    int temperature = reactor.getCellTemperature(cell);
    float change = static_cast<float>(300 - temperature) * airflow;
    // The cast drops the fraction: with airflow 0.25, 400 K changes by -25, but 303 K gives -0.75,
    // which becomes 0, so a cell can stay slightly off 300 K.
    reactor.heatCell(cell, static_cast<int>(change));
}

float Fan::getHeatConductivity(const ItemStack&) const {
    return 0.5f;
}
