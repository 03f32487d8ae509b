#include "machines/MBarrel.h"

MBarrel::MBarrel(LocalWorld& world, const Position& position) : Machine(world, position) {}

MBarrel::~MBarrel() = default;

void MBarrel::serializeState(std::vector<uint8_t>&) {}

void MBarrel::deserializeState(const uint8_t*, size_t) {}

bool MBarrel::canConnectFluidPipe(Side) {
    return false;
}
