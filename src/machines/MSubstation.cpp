#include "machines/MSubstation.h"

MSubstation::MSubstation(LocalWorld& world, const Position& position) : Machine(world, position) {}

MSubstation::~MSubstation() = default;

void MSubstation::serializeState(std::vector<uint8_t>&) {}

void MSubstation::deserializeState(const uint8_t*, size_t) {}

bool MSubstation::canConnectElectricWire(Side) {
    return true;
}

Side MSubstation::getDataInputSide() {
    return Side::West;
}
