#include "machines/MItemExtractor.h"

MItemExtractor::MItemExtractor(LocalWorld& world, const Position& position) : Machine(world, position) {}

MItemExtractor::~MItemExtractor() = default;

void MItemExtractor::serializeState(std::vector<uint8_t>&) {}

void MItemExtractor::deserializeState(const uint8_t*, size_t) {}

bool MItemExtractor::canConnectElectricWire(Side) {
    return false;
}

Side MItemExtractor::getDataInputSide() {
    return Side::West;
}
