#include "machines/MBlockBreaker.h"

#include "machines/components/BeltComponent.h"
#include "machines/components/BeltMotorComponent.h"
#include "machines/components/ElectricComponent.h"
#include "serial/SerialContainers.h"

MBlockBreaker::MBlockBreaker(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<ElectricComponent>();
    attach<BeltComponent>();
    attach<BeltMotorComponent>();
}

MBlockBreaker::~MBlockBreaker() = default;

void MBlockBreaker::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, pendingStacks);
}

void MBlockBreaker::deserializeState(const uint8_t* data, size_t length) {
    deserialize(data, length, pendingStacks);
}

bool MBlockBreaker::canConnectElectricWire(Side) {
    return false;
}
