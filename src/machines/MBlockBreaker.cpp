#include "machines/MBlockBreaker.h"

MBlockBreaker::MBlockBreaker(LocalWorld& world, const Position& position) : Machine(world, position) {}

MBlockBreaker::~MBlockBreaker() = default;

void MBlockBreaker::serializeState(std::vector<uint8_t>&) {}

void MBlockBreaker::deserializeState(const uint8_t*, size_t) {}

bool MBlockBreaker::canConnectElectricWire(Side) {
    return false;
}
