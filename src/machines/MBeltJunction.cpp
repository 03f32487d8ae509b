#include "machines/MBeltJunction.h"

#include "machines/components/BeltComponent.h"
#include "machines/components/DataCableComponent.h"

MBeltJunction::MBeltJunction(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<BeltComponent>();
    attach<DataCableComponent>();
}

MBeltJunction::~MBeltJunction() = default;

void MBeltJunction::serializeState(std::vector<uint8_t>&) {}

void MBeltJunction::deserializeState(const uint8_t*, size_t) {}

Side MBeltJunction::getDataInputSide() {
    return Side::West;
}
