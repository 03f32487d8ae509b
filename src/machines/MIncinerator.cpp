#include "machines/MIncinerator.h"

MIncinerator::MIncinerator(LocalWorld& world, const Position& position) : Machine(world, position) {}

MIncinerator::~MIncinerator() = default;

void MIncinerator::serializeState(std::vector<uint8_t>&) {}

void MIncinerator::deserializeState(const uint8_t*, size_t) {}

bool MIncinerator::canConnectElectricWire(Side) {
    return false;
}
