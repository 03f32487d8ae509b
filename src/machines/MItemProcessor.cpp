#include "machines/MItemProcessor.h"

#include "items/IEnergyContainingItem.h"
#include "machines/components/BeltComponent.h"
#include "machines/components/DataCableComponent.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "machines/components/MultiBlockComponent.h"
#include "serial/SerialContainers.h"

MItemProcessor::MItemProcessor(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<ElectricComponent>();
    attach<MultiBlockComponent>();
    attach<DataCableComponent>();
    // What may go in follows from the processing rules and the upgrade kinds,
    // which are not built yet: until they are, "input" and "upgrades" take
    // only the empty stack, as they would with no rule and no upgrade kind.
    const ItemStore::Rules battery = ItemStore::Rules::empty || ItemStore::Rules::itemExtends<IEnergyContainingItem>();
    attach<ItemStorageComponent>()
        .container.withStore("input", 1, ItemStore::Rules::empty)
        .withStore("output", 1, ItemStore::Rules::empty)
        .withStore("recharge", 1, battery)
        .withStore("upgrades", 4, ItemStore::Rules::empty);
    attach<BeltComponent>().withExtractionStore("output", "Output Slot");
}

MItemProcessor::~MItemProcessor() = default;

void MItemProcessor::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, progress, triggerChannels);
}

void MItemProcessor::deserializeState(const uint8_t* data, size_t length) {
    // Shorter than the progress: nothing is read.
    if (length < 4) return;
    deserialize(data, length, progress, triggerChannels);
}

bool MItemProcessor::canConnectElectricWire(Side) {
    return false;
}

Side MItemProcessor::getDataInputSide() {
    return Side::West;
}
