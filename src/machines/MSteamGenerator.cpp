#include "machines/MSteamGenerator.h"

MSteamGenerator::MSteamGenerator(LocalWorld& world, const Position& position) : Machine(world, position) {}

MSteamGenerator::~MSteamGenerator() = default;

void MSteamGenerator::serializeState(std::vector<uint8_t>&) {}

void MSteamGenerator::deserializeState(const uint8_t*, size_t) {}

bool MSteamGenerator::canConnectElectricWire(Side) {
    return false;
}

bool MSteamGenerator::canConnectFluidPipe(Side) {
    return false;
}
