#include "machines/MElectricLamp.h"

#include "machines/components/AttributionComponent.h"
#include "machines/components/ElectricComponent.h"

MElectricLamp::MElectricLamp(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<ElectricComponent>();
    attach<AttributionComponent>();
}

MElectricLamp::~MElectricLamp() = default;

void MElectricLamp::serializeState(std::vector<uint8_t>&) {}

void MElectricLamp::deserializeState(const uint8_t*, size_t) {}

bool MElectricLamp::canConnectElectricWire(Side) {
    return true;
}
