#include "machines/MPump.h"

#include "machines/components/ElectricComponent.h"
#include "machines/components/FluidComponent.h"

MPump::MPump(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<ElectricComponent>();
    attach<FluidComponent>();
}

MPump::~MPump() = default;

void MPump::serializeState(std::vector<uint8_t>&) {}

void MPump::deserializeState(const uint8_t*, size_t) {}

bool MPump::canConnectElectricWire(Side) {
    return false;
}

bool MPump::canConnectFluidPipe(Side) {
    return false;
}
