#include "machines/MItemExtractor.h"

#include "machines/components/AttributionComponent.h"
#include "machines/components/BeltComponent.h"
#include "machines/components/BeltMotorComponent.h"
#include "machines/components/DataCableComponent.h"
#include "machines/components/ElectricComponent.h"
#include "serial/SerialCodec.h"

MItemExtractor::MItemExtractor(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<ElectricComponent>();
    attach<BeltComponent>();
    attach<DataCableComponent>();
    attach<BeltMotorComponent>();
    attach<AttributionComponent>();
}

MItemExtractor::~MItemExtractor() = default;

void MItemExtractor::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, switchedOn, filterState, extractionContext);
}

void MItemExtractor::deserializeState(const uint8_t* data, size_t length) {
    deserialize(data, length, switchedOn, filterState, extractionContext);
}

bool MItemExtractor::canConnectElectricWire(Side) {
    return false;
}

Side MItemExtractor::getDataInputSide() {
    return Side::West;
}
