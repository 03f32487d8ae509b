#include "machines/MFluidDispenser.h"

MFluidDispenser::MFluidDispenser(LocalWorld& world, const Position& position) : Machine(world, position) {}

MFluidDispenser::~MFluidDispenser() = default;

void MFluidDispenser::serializeState(std::vector<uint8_t>&) {}

void MFluidDispenser::deserializeState(const uint8_t*, size_t) {}

bool MFluidDispenser::canConnectFluidPipe(Side) {
    return false;
}
