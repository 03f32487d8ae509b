#include "machines/MMiningRig.h"

#include "machines/components/AttributionComponent.h"
#include "machines/components/BeltComponent.h"
#include "machines/components/DataCableComponent.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "machines/components/MultiBlockComponent.h"

MMiningRig::MMiningRig(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<MultiBlockComponent>();
    attach<ElectricComponent>();
    attach<AttributionComponent>();
    attach<DataCableComponent>();
    attach<ItemStorageComponent>();
    attach<BeltComponent>();
}

MMiningRig::~MMiningRig() = default;

void MMiningRig::serializeState(std::vector<uint8_t>&) {}

void MMiningRig::deserializeState(const uint8_t*, size_t) {}

bool MMiningRig::canConnectElectricWire(Side) {
    return true;
}

Side MMiningRig::getDataInputSide() {
    return Side::West;
}
