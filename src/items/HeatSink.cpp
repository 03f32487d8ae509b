/*
 * Supplies a reactor part that stacks to one, does nothing in its update and has a constant heat
 * conductivity of 0.5.
 */
#include "items/HeatSink.h"

#include <ostream>

HeatSink::HeatSink(std::string name) : BasicItem(std::move(name), "Heat Sink", "heatSink") {
    setMaxStackSize(1);
}

void HeatSink::describeInNuclearReactor(const ItemStack&, std::ostream& text) const {
    text << "Conducts heat effectively.\n";
}

bool HeatSink::updateNuclearReactor(ItemStack&, MNuclearReactor&, glm::ivec2) const {
    return false;
}

float HeatSink::getHeatConductivity(const ItemStack&) const {
    return 0.5f;
}
