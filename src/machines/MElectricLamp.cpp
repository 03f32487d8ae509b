#include "machines/MElectricLamp.h"

#include "machines/components/AttributionComponent.h"
#include "machines/components/ElectricComponent.h"
#include "serial/SerialCodec.h"

MElectricLamp::MElectricLamp(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<ElectricComponent>();
    attach<AttributionComponent>();
}

MElectricLamp::~MElectricLamp() = default;

void MElectricLamp::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, litSteps);
}

void MElectricLamp::deserializeState(const uint8_t* data, size_t length) {
    deserialize(data, length, litSteps);
}

bool MElectricLamp::canConnectElectricWire(Side) {
    return true;
}
