#include "machines/MIncinerator.h"

#include "machines/components/BeltComponent.h"
#include "machines/components/ElectricComponent.h"

MIncinerator::MIncinerator(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<ElectricComponent>();
    attach<BeltComponent>();
}

MIncinerator::~MIncinerator() = default;

void MIncinerator::serializeState(std::vector<uint8_t>&) {}

void MIncinerator::deserializeState(const uint8_t*, size_t) {}

bool MIncinerator::canConnectElectricWire(Side) {
    return false;
}
