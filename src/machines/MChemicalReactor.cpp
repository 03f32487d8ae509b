#include "machines/MChemicalReactor.h"

#include "machines/components/BeltComponent.h"
#include "machines/components/DataCableComponent.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "machines/components/MultiBlockComponent.h"
#include "serial/SerialContainers.h"

MChemicalReactor::MChemicalReactor(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<MultiBlockComponent>();
    attach<ElectricComponent>();
    attach<DataCableComponent>();
    attach<ItemStorageComponent>().container.withStore("chamber", 36);
    attach<BeltComponent>().withExtractionStore("chamber", "Chemical Reactor Chamber");
}

MChemicalReactor::~MChemicalReactor() = default;

void MChemicalReactor::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, isSwitchedOnPriv, temperature, bufferedEnergy, bufferedFluids, conditions);
}

void MChemicalReactor::deserializeState(const uint8_t* data, size_t length) {
    deserialize(data, length, isSwitchedOnPriv, temperature, bufferedEnergy, bufferedFluids, conditions);
}

bool MChemicalReactor::canConnectElectricWire(Side) {
    return false;
}

Side MChemicalReactor::getDataInputSide() {
    return Side::West;
}
