#include "machines/MBeltMotor.h"

MBeltMotor::MBeltMotor(LocalWorld& world, const Position& position) : Machine(world, position) {}

MBeltMotor::~MBeltMotor() = default;

void MBeltMotor::serializeState(std::vector<uint8_t>&) {}

void MBeltMotor::deserializeState(const uint8_t*, size_t) {}

bool MBeltMotor::canConnectElectricWire(Side) {
    return false;
}
