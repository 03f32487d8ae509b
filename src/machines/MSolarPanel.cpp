#include "machines/MSolarPanel.h"

#include "machines/components/AttributionComponent.h"
#include "machines/components/ChunkMonitorComponent.h"
#include "machines/components/ElectricComponent.h"

MSolarPanel::MSolarPanel(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<ElectricComponent>();
    attach<AttributionComponent>();
    attach<ChunkMonitorComponent>();
}

MSolarPanel::~MSolarPanel() = default;

void MSolarPanel::serializeState(std::vector<uint8_t>&) {}

void MSolarPanel::deserializeState(const uint8_t*, size_t) {}

bool MSolarPanel::canConnectElectricWire(Side) {
    return false;
}
