#include "machines/MQuartzClock.h"

#include "machines/components/DataCableComponent.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/ItemStorageComponent.h"

MQuartzClock::MQuartzClock(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<ElectricComponent>();
    attach<DataCableComponent>();
    attach<ItemStorageComponent>();
}

MQuartzClock::~MQuartzClock() = default;

void MQuartzClock::serializeState(std::vector<uint8_t>&) {}

void MQuartzClock::deserializeState(const uint8_t*, size_t) {}

bool MQuartzClock::canConnectElectricWire(Side) {
    return false;
}

Side MQuartzClock::getDataInputSide() {
    return Side::West;
}
