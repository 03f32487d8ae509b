#include "machines/MCompostBin.h"

#include "machines/components/ItemStorageComponent.h"
#include "serial/SerialContainers.h"

MCompostBin::MCompostBin(LocalWorld& world, const Position& position) : Machine(world, position) {
    // Food is told by its kind, and no food kind is built yet: until one is,
    // "supply" takes only the empty stack. Only the bin fills "drain".
    attach<ItemStorageComponent>()
        .container.withStore("supply", 1, ItemStore::Rules::empty)
        .withStore("drain", 1, ItemStore::Rules::empty);
}

MCompostBin::~MCompostBin() = default;

void MCompostBin::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, cells);
}

void MCompostBin::deserializeState(const uint8_t* data, size_t length) {
    deserialize(data, length, cells);
}
