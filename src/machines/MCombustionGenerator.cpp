#include "machines/MCombustionGenerator.h"

MCombustionGenerator::MCombustionGenerator(LocalWorld& world, const Position& position) : Machine(world, position) {}

MCombustionGenerator::~MCombustionGenerator() = default;

void MCombustionGenerator::serializeState(std::vector<uint8_t>&) {}

void MCombustionGenerator::deserializeState(const uint8_t*, size_t) {}

bool MCombustionGenerator::canConnectElectricWire(Side) {
    return false;
}

bool MCombustionGenerator::canConnectFluidPipe(Side) {
    return false;
}
