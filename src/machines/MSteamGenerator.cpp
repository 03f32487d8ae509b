#include "machines/MSteamGenerator.h"

#include "items/IEnergyContainingItem.h"
#include "items/IFluidContainingItem.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/FluidComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "serial/SerialCodec.h"

MSteamGenerator::MSteamGenerator(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<ElectricComponent>();
    attach<FluidComponent>();
    // Fuel is judged by the fuel rules, which are not built yet: until they
    // are, "fuel" takes only the empty stack, as it would with no rule.
    const ItemStore::Rules battery = ItemStore::Rules::empty || ItemStore::Rules::itemExtends<IEnergyContainingItem>();
    const ItemStore::Rules fluidContainer =
        ItemStore::Rules::empty || ItemStore::Rules::itemExtends<IFluidContainingItem>();
    attach<ItemStorageComponent>()
        .container.withStore("fuel", 1, ItemStore::Rules::empty)
        .withStore("water", 1, fluidContainer)
        .withStore("drain", 1, battery);
}

MSteamGenerator::~MSteamGenerator() = default;

void MSteamGenerator::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, temperature, fuelCurrent, fuelTotal);
}

void MSteamGenerator::deserializeState(const uint8_t* data, size_t length) {
    deserialize(data, length, temperature, fuelCurrent, fuelTotal);
}

bool MSteamGenerator::canConnectElectricWire(Side) {
    return false;
}

bool MSteamGenerator::canConnectFluidPipe(Side) {
    return false;
}
