/*
 * Registers itself with the reactor on each update, and leaves making the plutonium to the
 * reactor. The cell's own stack is neither read nor changed.
 */
#include "items/PlutoniumCaptureCell.h"

#include <ostream>

#include "items/INuclearReactorAccess.h"
#include "machines/MNuclearReactor.h"

PlutoniumCaptureCell::PlutoniumCaptureCell(std::string name) : StatefulItem(std::move(name)) {}

std::string PlutoniumCaptureCell::getDisplayName(const ItemStack&) const {
    return "Plutonium Capture Cell";
}

void PlutoniumCaptureCell::draw(GraphicsContext&, int, int, const ItemStack&) const {}
void PlutoniumCaptureCell::draw3D(GraphicsContext&, WorldDisplay&, const glm::vec3&, const ItemStack&) const {}
void PlutoniumCaptureCell::drawFlat(GraphicsContext&, WorldDisplay&, const glm::mat4&, const ItemStack&) const {}

void PlutoniumCaptureCell::describeInNuclearReactor(const ItemStack&, std::ostream& text) const {
    text << "Generates plutonium for each uranium burned.\n";
}

bool PlutoniumCaptureCell::updateNuclearReactor(ItemStack&, MNuclearReactor& reactor, glm::ivec2) const {
    // The cast finds the access interface at run time; a reactor without it is left alone and the
    // answer is still true.
    auto* access = dynamic_cast<INuclearReactorAccess*>(&reactor);
    return access ? updateIn(*access) : true;
}

bool PlutoniumCaptureCell::updateIn(INuclearReactorAccess& reactor) const {
    // Adds one per call, so two cells updated in the same pass count as two.
    reactor.addActiveCaptureCell();
    return true;
}

float PlutoniumCaptureCell::getHeatConductivity(const ItemStack&) const {
    return 0.2f;
}
