#include "machines/MSubstation.h"

#include "machines/components/DataCableComponent.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "machines/components/MultiBlockComponent.h"

MSubstation::MSubstation(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<ElectricComponent>();
    attach<MultiBlockComponent>();
    attach<DataCableComponent>();
    attach<ItemStorageComponent>();
}

MSubstation::~MSubstation() = default;

void MSubstation::serializeState(std::vector<uint8_t>&) {}

void MSubstation::deserializeState(const uint8_t*, size_t) {}

bool MSubstation::canConnectElectricWire(Side) {
    return true;
}

Side MSubstation::getDataInputSide() {
    return Side::West;
}
