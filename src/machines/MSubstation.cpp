#include "machines/MSubstation.h"

#include "items/IEnergyContainingItem.h"
#include "machines/components/DataCableComponent.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "machines/components/MultiBlockComponent.h"
#include "serial/SerialContainers.h"

MSubstation::MSubstation(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<ElectricComponent>();
    attach<MultiBlockComponent>();
    attach<DataCableComponent>();
    const ItemStore::Rules battery = ItemStore::Rules::empty || ItemStore::Rules::itemExtends<IEnergyContainingItem>();
    attach<ItemStorageComponent>().container.withStore("supply", 1, battery).withStore("drain", 1, battery);
}

MSubstation::~MSubstation() = default;

void MSubstation::serializeState(std::vector<uint8_t>& out) {
    // The statistics go in a byte vector of their own, so that they may grow.
    std::vector<uint8_t> statsBytes = serialize(stats.powerIn, stats.powerOut);
    serializeInto(out, channelConditions, statsBytes);
}

void MSubstation::deserializeState(const uint8_t* data, size_t length) {
    // The conditions merge into those held; the statistics as far as their vector reaches.
    std::vector<uint8_t> statsBytes;
    deserialize(data, length, channelConditions, statsBytes);
    if (statsBytes.size() >= 4) deserialize(statsBytes.data(), 4, stats.powerIn);
    if (statsBytes.size() >= 8) deserialize(statsBytes.data() + 4, 4, stats.powerOut);
}

bool MSubstation::canConnectElectricWire(Side) {
    return true;
}

Side MSubstation::getDataInputSide() {
    return Side::West;
}
