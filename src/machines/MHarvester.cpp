#include "machines/MHarvester.h"

#include "machines/components/BeltComponent.h"
#include "machines/components/BeltMotorComponent.h"
#include "machines/components/ElectricComponent.h"

MHarvester::MHarvester(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<ElectricComponent>();
    attach<BeltComponent>();
    attach<BeltMotorComponent>();
}

MHarvester::~MHarvester() = default;

void MHarvester::serializeState(std::vector<uint8_t>&) {}

void MHarvester::deserializeState(const uint8_t*, size_t) {}

bool MHarvester::canConnectElectricWire(Side) {
    return false;
}
