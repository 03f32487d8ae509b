/*
 * Saves and loads a machine's item container and scatters its contents when the machine is
 * removed. Stores that the loaded state names but the machine does not declare stay in the
 * container as raw bytes; they are decoded here just to count their items for the log and to drop
 * them. Removal covers both groups, so those items come back to the world as well.
 */
#include "machines/components/ItemStorageComponent.h"

#include <cmath>
#include <glm/gtc/random.hpp>

#include "World/LocalWorld.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/Vec.h"
#include "entities/ItemEntity.h"
#include "serial/SerialContainers.h"

const char* const ItemStorageComponent::tagName = "main:itemStorageComponent";
uint64_t ItemStorageComponent::compId = 0;

ItemStorageComponent::ItemStorageComponent(Machine& machine) : MachineComponent(machine) {}

ItemStorageComponent::~ItemStorageComponent() = default;

namespace {

// The stacks of a kept store's encoding (none when it no longer reads).
std::vector<ItemStack> itemStorageKeptStacks(const std::vector<uint8_t>& form) {
    std::vector<ItemStack> stacks;
    // The decoder's result is not checked: the callers work with whatever stacks it leaves in the
    // list.
    SerialCodec<std::vector<ItemStack>>::decode(form.data(), form.size(), stacks);
    return stacks;
}

} // namespace

void ItemStorageComponent::onRemoving() {
    const Machine::Position& at = machine.getPosition();
    // Block coordinates name a corner, so half a block is added on each axis: x = 10 gives 10.5.
    fixed3 centre(fixed(static_cast<int>(at.x)) + fixed(0.5f), fixed(static_cast<int>(at.y)) + fixed(0.5f),
                  fixed(static_cast<int>(at.z)) + fixed(0.5f));
    auto drop = [&](const ItemStack& stack) {
        if (stack.isEmpty()) return;
        float h = glm::linearRand(0.0f, 1.0f);
        float a = glm::linearRand(0.0f, 6.2831855f);
        float v = glm::linearRand(0.1f, 0.3f);
        // Together h and flat form a unit vector in the upper half-sphere, so v alone sets the
        // speed. With h = 0.6, flat is 0.8; at v = 0.2 the stack rises at 0.12 and moves sideways
        // at 0.16.
        float flat = std::sqrt(1.0f - h * h);
        fixed3 velocity(fixed(std::cos(a) * flat * v), fixed(std::sin(a) * flat * v), fixed(h * v));
        machine.getWorld().spawn<ItemEntity>(centre, velocity, stack);
    };
    for (const std::string& name : container.getOrderedStores()) {
        const ItemStore& store = container.store(name);
        for (int slot = 0; slot < store.getNumSlots(); ++slot) drop(store.getStackInSlot(slot));
    }
    // Stores kept from the state that the machine does not declare go with it too.
    for (const auto& [name, form] : container.getUndeclaredStores())
        for (const ItemStack& stack : itemStorageKeptStacks(form)) drop(stack);
}

void ItemStorageComponent::serializeState(std::vector<uint8_t>& out) {
    SerialCodec<ItemContainer>::encode(out, container);
}

void ItemStorageComponent::deserializeState(const uint8_t* data, size_t length) {
    // Empty data is passed over without a warning. After a failed read the method still goes on to
    // report the undeclared stores the container holds.
    if (length != 0 && SerialCodec<ItemContainer>::decode(data, length, container) == 0)
        Log::warn(formatString("Machine at $+: its item stores did not read whole.", machine.getPosition()));
    for (const auto& [name, form] : container.getUndeclaredStores()) {
        size_t held = 0;
        for (const ItemStack& stack : itemStorageKeptStacks(form))
            if (!stack.isEmpty()) ++held;
        Log::warn(formatString("Machine at $+: its state holds a store '$+' that this machine does not have ($+ of "
                               "its slots hold items); it is kept as it was and dropped with the machine.",
                               machine.getPosition(), name, held));
    }
}
