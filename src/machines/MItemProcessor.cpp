#include "machines/MItemProcessor.h"

MItemProcessor::MItemProcessor(LocalWorld& world, const Position& position) : Machine(world, position) {}

MItemProcessor::~MItemProcessor() = default;

void MItemProcessor::serializeState(std::vector<uint8_t>&) {}

void MItemProcessor::deserializeState(const uint8_t*, size_t) {}

bool MItemProcessor::canConnectElectricWire(Side) {
    return false;
}

Side MItemProcessor::getDataInputSide() {
    return Side::West;
}
