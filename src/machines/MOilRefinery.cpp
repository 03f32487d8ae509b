#include "machines/MOilRefinery.h"

MOilRefinery::MOilRefinery(LocalWorld& world, const Position& position) : Machine(world, position) {}

MOilRefinery::~MOilRefinery() = default;

void MOilRefinery::serializeState(std::vector<uint8_t>&) {}

void MOilRefinery::deserializeState(const uint8_t*, size_t) {}

bool MOilRefinery::canConnectElectricWire(Side) {
    return false;
}

bool MOilRefinery::canConnectFluidPipe(Side) {
    return false;
}
