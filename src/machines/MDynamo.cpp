#include "machines/MDynamo.h"

MDynamo::MDynamo(LocalWorld& world, const Position& position) : Machine(world, position) {}

MDynamo::~MDynamo() = default;

void MDynamo::serializeState(std::vector<uint8_t>&) {}

void MDynamo::deserializeState(const uint8_t*, size_t) {}

bool MDynamo::canConnectElectricWire(Side) {
    return false;
}
