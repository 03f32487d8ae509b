#include "machines/MUraniumRefinery.h"

MUraniumRefinery::MUraniumRefinery(LocalWorld& world, const Position& position) : Machine(world, position) {}

MUraniumRefinery::~MUraniumRefinery() = default;

void MUraniumRefinery::serializeState(std::vector<uint8_t>&) {}

void MUraniumRefinery::deserializeState(const uint8_t*, size_t) {}

bool MUraniumRefinery::canConnectElectricWire(Side) {
    return true;
}

bool MUraniumRefinery::canConnectFluidPipe(Side) {
    return true;
}
