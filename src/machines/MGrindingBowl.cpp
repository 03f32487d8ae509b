#include "machines/MGrindingBowl.h"

#include "machines/components/ItemStorageComponent.h"

MGrindingBowl::MGrindingBowl(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<ItemStorageComponent>();
}

MGrindingBowl::~MGrindingBowl() = default;

void MGrindingBowl::serializeState(std::vector<uint8_t>&) {}

void MGrindingBowl::deserializeState(const uint8_t*, size_t) {}
