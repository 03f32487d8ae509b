#include "machines/MHarvester.h"

#include "machines/components/BeltComponent.h"
#include "machines/components/BeltMotorComponent.h"
#include "machines/components/ElectricComponent.h"
#include "serial/SerialContainers.h"

MHarvester::MHarvester(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<ElectricComponent>();
    attach<BeltComponent>();
    attach<BeltMotorComponent>();
}

MHarvester::~MHarvester() = default;

void MHarvester::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, pendingStacks);
}

void MHarvester::deserializeState(const uint8_t* data, size_t length) {
    deserialize(data, length, pendingStacks);
}

bool MHarvester::canConnectElectricWire(Side) {
    return false;
}
