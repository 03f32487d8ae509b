#include "machines/MChemicalReactor.h"

#include "machines/components/BeltComponent.h"
#include "machines/components/DataCableComponent.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "machines/components/MultiBlockComponent.h"

MChemicalReactor::MChemicalReactor(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<MultiBlockComponent>();
    attach<ElectricComponent>();
    attach<DataCableComponent>();
    attach<ItemStorageComponent>();
    attach<BeltComponent>();
}

MChemicalReactor::~MChemicalReactor() = default;

void MChemicalReactor::serializeState(std::vector<uint8_t>&) {}

void MChemicalReactor::deserializeState(const uint8_t*, size_t) {}

bool MChemicalReactor::canConnectElectricWire(Side) {
    return false;
}

Side MChemicalReactor::getDataInputSide() {
    return Side::West;
}
