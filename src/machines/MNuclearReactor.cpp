#include "machines/MNuclearReactor.h"

#include "machines/components/AttributionComponent.h"
#include "machines/components/BeltComponent.h"
#include "machines/components/DataCableComponent.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/FluidComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "machines/components/MultiBlockComponent.h"

MNuclearReactor::MNuclearReactor(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<AttributionComponent>();
    attach<MultiBlockComponent>();
    attach<ElectricComponent>();
    attach<FluidComponent>();
    attach<DataCableComponent>();
    attach<ItemStorageComponent>();
    attach<BeltComponent>();
}

MNuclearReactor::~MNuclearReactor() = default;

void MNuclearReactor::serializeState(std::vector<uint8_t>&) {}

void MNuclearReactor::deserializeState(const uint8_t*, size_t) {}

bool MNuclearReactor::canConnectElectricWire(Side) {
    return false;
}

bool MNuclearReactor::canConnectFluidPipe(Side) {
    return true;
}

Side MNuclearReactor::getDataInputSide() {
    return Side::West;
}
