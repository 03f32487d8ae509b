#include "machines/MHarvester.h"

MHarvester::MHarvester(LocalWorld& world, const Position& position) : Machine(world, position) {}

MHarvester::~MHarvester() = default;

void MHarvester::serializeState(std::vector<uint8_t>&) {}

void MHarvester::deserializeState(const uint8_t*, size_t) {}

bool MHarvester::canConnectElectricWire(Side) {
    return false;
}
