#include "machines/MNuclearReactor.h"

MNuclearReactor::MNuclearReactor(LocalWorld& world, const Position& position) : Machine(world, position) {}

MNuclearReactor::~MNuclearReactor() = default;

void MNuclearReactor::serializeState(std::vector<uint8_t>&) {}

void MNuclearReactor::deserializeState(const uint8_t*, size_t) {}

bool MNuclearReactor::canConnectElectricWire(Side) {
    return false;
}

bool MNuclearReactor::canConnectFluidPipe(Side) {
    return true;
}

Side MNuclearReactor::getDataInputSide() {
    return Side::West;
}
