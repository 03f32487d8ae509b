#include "machines/MAccumulator.h"

MAccumulator::MAccumulator(LocalWorld& world, const Position& position) : Machine(world, position) {}

MAccumulator::~MAccumulator() = default;

void MAccumulator::serializeState(std::vector<uint8_t>&) {}

void MAccumulator::deserializeState(const uint8_t*, size_t) {}

bool MAccumulator::canConnectElectricWire(Side) {
    return true;
}
