#include "machines/MGrindingBowl.h"

#include "items/Item.h"
#include "machines/components/ItemStorageComponent.h"
#include "serial/SerialCodec.h"

MGrindingBowl::MGrindingBowl(LocalWorld& world, const Position& position) : Machine(world, position) {
    ItemStore::Rules grindable = ItemStore::Rules::StackPredicate(
        [](const ItemStack& stack) { return stack.getItem() && !stack.getItem()->getGrindingOutput(stack).isEmpty(); });
    attach<ItemStorageComponent>()
        .container.withStore("input", 1, ItemStore::Rules::empty || grindable)
        .withStore("output", 1, ItemStore::Rules::empty);
}

MGrindingBowl::~MGrindingBowl() = default;

void MGrindingBowl::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, progress);
}

void MGrindingBowl::deserializeState(const uint8_t* data, size_t length) {
    deserialize(data, length, progress);
}
