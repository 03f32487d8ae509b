#include "machines/MCompostBin.h"

#include "machines/components/ItemStorageComponent.h"

MCompostBin::MCompostBin(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<ItemStorageComponent>();
}

MCompostBin::~MCompostBin() = default;

void MCompostBin::serializeState(std::vector<uint8_t>&) {}

void MCompostBin::deserializeState(const uint8_t*, size_t) {}
