#include "machines/MQuartzClock.h"

#include "items/IEnergyContainingItem.h"
#include "machines/components/DataCableComponent.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "serial/SerialContainers.h"

MQuartzClock::MQuartzClock(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<ElectricComponent>();
    attach<DataCableComponent>();
    const ItemStore::Rules battery = ItemStore::Rules::empty || ItemStore::Rules::itemExtends<IEnergyContainingItem>();
    attach<ItemStorageComponent>().container.withStore("recharge", 1, battery);
}

MQuartzClock::~MQuartzClock() = default;

void MQuartzClock::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, periods);
}

void MQuartzClock::deserializeState(const uint8_t* data, size_t length) {
    // As far as the bytes reach.
    deserialize(data, length, periods[0], periods[1], periods[2], periods[3]);
}

bool MQuartzClock::canConnectElectricWire(Side) {
    return false;
}

Side MQuartzClock::getDataInputSide() {
    return Side::West;
}
