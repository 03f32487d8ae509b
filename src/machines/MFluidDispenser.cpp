#include "machines/MFluidDispenser.h"

#include "machines/components/AttributionComponent.h"
#include "machines/components/FluidComponent.h"

MFluidDispenser::MFluidDispenser(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<AttributionComponent>();
    attach<FluidComponent>();
}

MFluidDispenser::~MFluidDispenser() = default;

void MFluidDispenser::serializeState(std::vector<uint8_t>&) {}

void MFluidDispenser::deserializeState(const uint8_t*, size_t) {}

bool MFluidDispenser::canConnectFluidPipe(Side) {
    return false;
}
