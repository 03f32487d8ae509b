#include "machines/MBarrel.h"

#include "machines/components/FluidComponent.h"
#include "machines/components/ItemStorageComponent.h"

MBarrel::MBarrel(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<FluidComponent>();
    attach<ItemStorageComponent>();
}

MBarrel::~MBarrel() = default;

void MBarrel::serializeState(std::vector<uint8_t>&) {}

void MBarrel::deserializeState(const uint8_t*, size_t) {}

bool MBarrel::canConnectFluidPipe(Side) {
    return false;
}
