#include "machines/MOilRefinery.h"

#include "items/IEnergyContainingItem.h"
#include "items/IFluidContainingItem.h"
#include "machines/components/AttributionComponent.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/FluidComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "serial/SerialCodec.h"

MOilRefinery::MOilRefinery(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<AttributionComponent>();
    attach<ElectricComponent>();
    FluidComponent& fluid = attach<FluidComponent>();
    // A network joined to the refinery is offered petrol.
    for (Side side : Side::all) fluid.setDefaultFluidOnSide(side, "main:petrol");
    const ItemStore::Rules battery = ItemStore::Rules::empty || ItemStore::Rules::itemExtends<IEnergyContainingItem>();
    const ItemStore::Rules fluidContainer =
        ItemStore::Rules::empty || ItemStore::Rules::itemExtends<IFluidContainingItem>();
    attach<ItemStorageComponent>()
        .container.withStore("supply", 1, fluidContainer)
        .withStore("drain", 1, fluidContainer)
        .withStore("recharge", 1, battery);
}

MOilRefinery::~MOilRefinery() = default;

void MOilRefinery::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, switchedOn);
}

void MOilRefinery::deserializeState(const uint8_t* data, size_t length) {
    deserialize(data, length, switchedOn);
}

bool MOilRefinery::canConnectElectricWire(Side) {
    return false;
}

bool MOilRefinery::canConnectFluidPipe(Side) {
    return false;
}
