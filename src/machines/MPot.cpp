#include "machines/MPot.h"

#include "machines/components/ItemStorageComponent.h"

MPot::MPot(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<ItemStorageComponent>();
}

MPot::~MPot() = default;

void MPot::serializeState(std::vector<uint8_t>&) {}

void MPot::deserializeState(const uint8_t*, size_t) {}
