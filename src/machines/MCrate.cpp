/*
 * Passes stacks from belts into the "items" store and offers that store for extraction on any
 * side. What insertStack leaves in the stack stays with the caller, and the drop sound plays only
 * when nothing is left.
 */
#include "machines/MCrate.h"

#include "World/LocalWorld.h"
#include "core/Sound.h"
#include "machines/components/BeltComponent.h"
#include "machines/components/ItemStorageComponent.h"

MCrate::MCrate(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<ItemStorageComponent>().container.withStore("items", 60);
    attach<BeltComponent>().withExtractionStore("items", "Crate Storage");
}

MCrate::~MCrate() = default;

void MCrate::serializeState(std::vector<uint8_t>&) {}

void MCrate::deserializeState(const uint8_t*, size_t) {}

void MCrate::onItemStackEntering(Side, ItemStack& stack) {
    // An empty stack would pass the test below and sound without an item arriving.
    if (stack.isEmpty()) return;
    getComponent<ItemStorageComponent>().container.store("items").insertStack(stack);
    if (stack.isEmpty()) getWorld().playSound(Sound::crateItemDrop, getPosition(), glm::vec3(0.0f));
}

bool MCrate::canConnectExtractor(Side) {
    return true;
}
