#include "machines/MPump.h"

#include "machines/components/ElectricComponent.h"
#include "machines/components/FluidComponent.h"
#include "serial/SerialContainers.h"

MPump::MPump(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<ElectricComponent>();
    attach<FluidComponent>();
}

MPump::~MPump() = default;

void MPump::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, bufferedFluid, pumpingRate, bufferedAmount, switchedOn, fluidToPump);
}

void MPump::deserializeState(const uint8_t* data, size_t length) {
    deserialize(data, length, bufferedFluid, pumpingRate, bufferedAmount, switchedOn, fluidToPump);
}

bool MPump::canConnectElectricWire(Side) {
    return false;
}

bool MPump::canConnectFluidPipe(Side) {
    return false;
}
