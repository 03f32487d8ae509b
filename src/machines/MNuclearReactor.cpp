#include "machines/MNuclearReactor.h"

#include "items/IEnergyContainingItem.h"
#include "machines/components/AttributionComponent.h"
#include "machines/components/BeltComponent.h"
#include "machines/components/DataCableComponent.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/FluidComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "machines/components/MultiBlockComponent.h"
#include "serial/SerialContainers.h"

MNuclearReactor::MNuclearReactor(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<AttributionComponent>();
    attach<MultiBlockComponent>();
    attach<ElectricComponent>();
    attach<FluidComponent>();
    attach<DataCableComponent>();
    const ItemStore::Rules battery = ItemStore::Rules::empty || ItemStore::Rules::itemExtends<IEnergyContainingItem>();
    attach<ItemStorageComponent>().container.withStore("chamber", cellCount).withStore("drain", 1, battery);
    attach<BeltComponent>().withExtractionStore("chamber", "Nuclear Reactor Chamber");
}

MNuclearReactor::~MNuclearReactor() = default;

void MNuclearReactor::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, switchedOn, slotTemperatures, exploding);
}

void MNuclearReactor::deserializeState(const uint8_t* data, size_t length) {
    deserialize(data, length, switchedOn, slotTemperatures, exploding);
    // A list of another length still gives every cell one temperature: cells
    // it lacks are at room temperature, entries beyond the grid are dropped.
    slotTemperatures.resize(cellCount, roomTemperature);
}

bool MNuclearReactor::canConnectElectricWire(Side) {
    return false;
}

bool MNuclearReactor::canConnectFluidPipe(Side) {
    return true;
}

Side MNuclearReactor::getDataInputSide() {
    return Side::West;
}
