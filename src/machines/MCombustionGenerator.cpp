#include "machines/MCombustionGenerator.h"

#include "items/IEnergyContainingItem.h"
#include "items/IFluidContainingItem.h"
#include "machines/components/AttributionComponent.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/FluidComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "serial/SerialCodec.h"

MCombustionGenerator::MCombustionGenerator(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<ElectricComponent>();
    attach<FluidComponent>();
    attach<AttributionComponent>();
    const ItemStore::Rules battery = ItemStore::Rules::empty || ItemStore::Rules::itemExtends<IEnergyContainingItem>();
    const ItemStore::Rules fluidContainer =
        ItemStore::Rules::empty || ItemStore::Rules::itemExtends<IFluidContainingItem>();
    attach<ItemStorageComponent>().container.withStore("supply", 1, fluidContainer).withStore("drain", 1, battery);
}

MCombustionGenerator::~MCombustionGenerator() = default;

void MCombustionGenerator::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, switchedOn);
}

void MCombustionGenerator::deserializeState(const uint8_t* data, size_t length) {
    deserialize(data, length, switchedOn);
}

bool MCombustionGenerator::canConnectElectricWire(Side) {
    return false;
}

bool MCombustionGenerator::canConnectFluidPipe(Side) {
    return false;
}
