#include "machines/MAccumulator.h"

#include "items/IEnergyContainingItem.h"
#include "machines/components/AttributionComponent.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/ItemStorageComponent.h"

MAccumulator::MAccumulator(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<AttributionComponent>();
    attach<ElectricComponent>();
    const ItemStore::Rules battery = ItemStore::Rules::empty || ItemStore::Rules::itemExtends<IEnergyContainingItem>();
    attach<ItemStorageComponent>().container.withStore("supply", 1, battery).withStore("drain", 1, battery);
}

MAccumulator::~MAccumulator() = default;

void MAccumulator::serializeState(std::vector<uint8_t>&) {}

void MAccumulator::deserializeState(const uint8_t*, size_t) {}

bool MAccumulator::canConnectElectricWire(Side) {
    return true;
}
