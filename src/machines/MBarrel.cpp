#include "machines/MBarrel.h"

#include "items/IFluidContainingItem.h"
#include "machines/components/FluidComponent.h"
#include "machines/components/ItemStorageComponent.h"

MBarrel::MBarrel(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<FluidComponent>();
    const ItemStore::Rules fluidContainer =
        ItemStore::Rules::empty || ItemStore::Rules::itemExtends<IFluidContainingItem>();
    attach<ItemStorageComponent>()
        .container.withStore("supply", 1, fluidContainer)
        .withStore("drain", 1, fluidContainer);
}

MBarrel::~MBarrel() = default;

void MBarrel::serializeState(std::vector<uint8_t>&) {}

void MBarrel::deserializeState(const uint8_t*, size_t) {}

bool MBarrel::canConnectFluidPipe(Side) {
    return false;
}
