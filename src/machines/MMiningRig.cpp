#include "machines/MMiningRig.h"

MMiningRig::MMiningRig(LocalWorld& world, const Position& position) : Machine(world, position) {}

MMiningRig::~MMiningRig() = default;

void MMiningRig::serializeState(std::vector<uint8_t>&) {}

void MMiningRig::deserializeState(const uint8_t*, size_t) {}

bool MMiningRig::canConnectElectricWire(Side) {
    return true;
}

Side MMiningRig::getDataInputSide() {
    return Side::West;
}
