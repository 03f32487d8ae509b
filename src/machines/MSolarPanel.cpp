#include "machines/MSolarPanel.h"

MSolarPanel::MSolarPanel(LocalWorld& world, const Position& position) : Machine(world, position) {}

MSolarPanel::~MSolarPanel() = default;

void MSolarPanel::serializeState(std::vector<uint8_t>&) {}

void MSolarPanel::deserializeState(const uint8_t*, size_t) {}

bool MSolarPanel::canConnectElectricWire(Side) {
    return false;
}
