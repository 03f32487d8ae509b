#include "machines/MEngineeringTable.h"

MEngineeringTable::MEngineeringTable(LocalWorld& world, const Position& position) : Machine(world, position) {}

MEngineeringTable::~MEngineeringTable() = default;

void MEngineeringTable::serializeState(std::vector<uint8_t>&) {}

void MEngineeringTable::deserializeState(const uint8_t*, size_t) {}

bool MEngineeringTable::canConnectElectricWire(Side) {
    return false;
}

Side MEngineeringTable::getDataInputSide() {
    return Side::West;
}
