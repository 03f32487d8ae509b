#include "machines/MMiningRig.h"

#include "core/ValueCodecs.h"
#include "machines/components/AttributionComponent.h"
#include "machines/components/BeltComponent.h"
#include "machines/components/DataCableComponent.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "machines/components/MultiBlockComponent.h"
#include "serial/SerialContainers.h"
#include "serial/SerialGlm.h"

MMiningRig::MMiningRig(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<MultiBlockComponent>();
    attach<ElectricComponent>();
    attach<AttributionComponent>();
    attach<DataCableComponent>();
    attach<ItemStorageComponent>().container.withStore("storage", 30);
    attach<BeltComponent>().withExtractionStore("storage", "Mining Rig Storage");
}

MMiningRig::~MMiningRig() = default;

void MMiningRig::serializeState(std::vector<uint8_t>& out) {
    // The statistics go in a byte vector of their own, so that they may grow.
    std::vector<uint8_t> statsBytes = serialize(stats.depth, stats.blocksMined);
    serializeInto(out, cursor, mineQueue, pipesLeft, lasers, progress, statsBytes, filterState, outOfPower,
                  triggerChannels);
}

void MMiningRig::deserializeState(const uint8_t* data, size_t length) {
    std::vector<uint8_t> statsBytes;
    deserialize(data, length, cursor, mineQueue, pipesLeft, lasers, progress, statsBytes, filterState, outOfPower,
                triggerChannels);
    // As far as the vector reaches.
    if (statsBytes.size() >= 4) deserialize(statsBytes.data(), 4, stats.depth);
    if (statsBytes.size() >= 8) deserialize(statsBytes.data() + 4, 4, stats.blocksMined);
}

bool MMiningRig::canConnectElectricWire(Side) {
    return true;
}

Side MMiningRig::getDataInputSide() {
    return Side::West;
}
