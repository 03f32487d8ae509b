#include "machines/MEngineeringTable.h"

#include "machines/components/BeltComponent.h"
#include "machines/components/DataCableComponent.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/ItemStorageComponent.h"

MEngineeringTable::MEngineeringTable(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<ElectricComponent>();
    attach<DataCableComponent>();
    attach<ItemStorageComponent>();
    attach<BeltComponent>();
}

MEngineeringTable::~MEngineeringTable() = default;

void MEngineeringTable::serializeState(std::vector<uint8_t>&) {}

void MEngineeringTable::deserializeState(const uint8_t*, size_t) {}

bool MEngineeringTable::canConnectElectricWire(Side) {
    return false;
}

Side MEngineeringTable::getDataInputSide() {
    return Side::West;
}
