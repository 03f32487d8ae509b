#include "machines/MPot.h"

#include "machines/components/ItemStorageComponent.h"
#include "serial/SerialCodec.h"

MPot::MPot(LocalWorld& world, const Position& position) : Machine(world, position) {
    // Fuel and input are judged by the fuel and smelting rules, which are not
    // built yet: until they are, those slots take only the empty stack, as
    // they would with no rule. Only the pot fills "output".
    attach<ItemStorageComponent>()
        .container.withStore("fuel", 1, ItemStore::Rules::empty)
        .withStore("input", 1, ItemStore::Rules::empty)
        .withStore("output", 1, ItemStore::Rules::empty);
}

MPot::~MPot() = default;

void MPot::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, temperature, progress, fuelLeft, fuelTotal);
}

void MPot::deserializeState(const uint8_t* data, size_t length) {
    deserialize(data, length, temperature, progress, fuelLeft, fuelTotal);
}
