#include "machines/MBeltJunction.h"

#include "machines/components/BeltComponent.h"
#include "machines/components/DataCableComponent.h"
#include "serial/SerialContainers.h"

MBeltJunction::MBeltJunction(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<BeltComponent>();
    attach<DataCableComponent>();
}

MBeltJunction::~MBeltJunction() = default;

void MBeltJunction::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, rules, stats);
}

void MBeltJunction::deserializeState(const uint8_t* data, size_t length) {
    deserialize(data, length, rules, stats);
}

Side MBeltJunction::getDataInputSide() {
    return Side::West;
}
