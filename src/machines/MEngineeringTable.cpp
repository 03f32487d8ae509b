#include "machines/MEngineeringTable.h"

#include "items/IEnergyContainingItem.h"
#include "machines/components/BeltComponent.h"
#include "machines/components/DataCableComponent.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "serial/SerialContainers.h"

MEngineeringTable::MEngineeringTable(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<ElectricComponent>();
    attach<DataCableComponent>();
    const ItemStore::Rules battery = ItemStore::Rules::empty || ItemStore::Rules::itemExtends<IEnergyContainingItem>();
    attach<ItemStorageComponent>()
        .container.withStore("recharge", 1, battery)
        .withStore("input", 18)
        .withStore("output", 18);
    attach<BeltComponent>().withExtractionStore("output", "Output Slots").withExtractionStore("input", "Input Slots");
}

MEngineeringTable::~MEngineeringTable() = default;

void MEngineeringTable::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, progress, switchedOn, inputStacks, outputStack, triggerChannels, inputItemChannels);
}

void MEngineeringTable::deserializeState(const uint8_t* data, size_t length) {
    // Shorter than the progress: the table stays as built.
    if (length < 4) return;
    deserialize(data, length, progress, switchedOn, inputStacks, outputStack, triggerChannels, inputItemChannels);
}

bool MEngineeringTable::canConnectElectricWire(Side) {
    return false;
}

Side MEngineeringTable::getDataInputSide() {
    return Side::West;
}
