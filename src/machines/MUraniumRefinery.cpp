#include "machines/MUraniumRefinery.h"

#include "items/IEnergyContainingItem.h"
#include "items/IFluidContainingItem.h"
#include "machines/components/AttributionComponent.h"
#include "machines/components/BeltComponent.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/FluidComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "machines/components/MultiBlockComponent.h"
#include "serial/SerialCodec.h"

MUraniumRefinery::MUraniumRefinery(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<AttributionComponent>();
    attach<MultiBlockComponent>();
    attach<ElectricComponent>();
    FluidComponent& fluid = attach<FluidComponent>();
    // A network joined to the refinery is offered refined uranium.
    for (Side side : Side::all) fluid.setDefaultFluidOnSide(side, "main:refu");
    const ItemStore::Rules battery = ItemStore::Rules::empty || ItemStore::Rules::itemExtends<IEnergyContainingItem>();
    const ItemStore::Rules fluidContainer =
        ItemStore::Rules::empty || ItemStore::Rules::itemExtends<IFluidContainingItem>();
    attach<ItemStorageComponent>()
        .container.withStore("supply", 1, ItemStore::Rules::empty || ItemStore::Rules::itemNamed("main:uraniumDust"))
        .withStore("drain", 1, fluidContainer)
        .withStore("recharge", 1, battery);
    attach<BeltComponent>();
}

MUraniumRefinery::~MUraniumRefinery() = default;

void MUraniumRefinery::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, progress);
}

void MUraniumRefinery::deserializeState(const uint8_t* data, size_t length) {
    deserialize(data, length, progress);
}

bool MUraniumRefinery::canConnectElectricWire(Side) {
    return true;
}

bool MUraniumRefinery::canConnectFluidPipe(Side) {
    return true;
}
