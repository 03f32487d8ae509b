#include "machines/MBeltMotor.h"

#include "machines/components/AttributionComponent.h"
#include "machines/components/BeltComponent.h"
#include "machines/components/BeltMotorComponent.h"
#include "machines/components/ElectricComponent.h"

MBeltMotor::MBeltMotor(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<ElectricComponent>();
    attach<BeltComponent>();
    attach<BeltMotorComponent>();
    attach<AttributionComponent>();
}

MBeltMotor::~MBeltMotor() = default;

void MBeltMotor::serializeState(std::vector<uint8_t>&) {}

void MBeltMotor::deserializeState(const uint8_t*, size_t) {}

bool MBeltMotor::canConnectElectricWire(Side) {
    return false;
}
