#include "machines/MSolarPanel.h"

#include "machines/components/AttributionComponent.h"
#include "machines/components/ChunkMonitorComponent.h"
#include "machines/components/ElectricComponent.h"
#include "serial/SerialContainers.h"

MSolarPanel::MSolarPanel(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<ElectricComponent>();
    attach<AttributionComponent>();
    attach<ChunkMonitorComponent>();
}

MSolarPanel::~MSolarPanel() = default;

void MSolarPanel::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, accumulatedEnergy, skyScanned, obstructed);
}

void MSolarPanel::deserializeState(const uint8_t* data, size_t length) {
    if (length < 4) {
        accumulatedEnergy = 0;
        return;
    }
    deserialize(data, 4, accumulatedEnergy);
    if (length == 4) return;
    skyScanned = data[4] != 0;
    // The bits as far as the bytes reach; missing bytes count as zero.
    obstructed.reset();
    for (size_t i = 0; i < obstructed.size() && 5 + i / 8 < length; ++i)
        if ((data[5 + i / 8] >> (i % 8)) & 1) obstructed.set(i);
}

bool MSolarPanel::canConnectElectricWire(Side) {
    return false;
}
