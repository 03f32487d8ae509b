#include "machines/MFluidDispenser.h"

#include "machines/components/AttributionComponent.h"
#include "machines/components/FluidComponent.h"
#include "serial/SerialContainers.h"

MFluidDispenser::MFluidDispenser(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<AttributionComponent>();
    attach<FluidComponent>();
}

MFluidDispenser::~MFluidDispenser() = default;

void MFluidDispenser::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, currentFluid);
}

void MFluidDispenser::deserializeState(const uint8_t* data, size_t length) {
    deserialize(data, length, currentFluid);
}

bool MFluidDispenser::canConnectFluidPipe(Side) {
    return false;
}
