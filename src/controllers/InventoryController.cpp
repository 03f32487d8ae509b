/*
 * Carries a panel's slot clicks, crafting, bag settings and cheat takes to the host and mirrors
 * item stores back to the client. Binding enters a host store in boundStores and sizes the copy on
 * both ends; update then compares store and copy and sends the slots that differ. A click sets
 * busy on the client, the host changes the real store and the cursor stack, and the answer clears
 * busy. Bag stores live inside worn stacks that may be replaced, so host code asks storeOf for a
 * store each time it needs one.
 */
#include "controllers/InventoryController.h"

#include <algorithm>
#include <cmath>

#include "World/LocalWorld.h"
#include "content/ItemRecipeRegistry.h"
#include "controllers/ControllerChannel.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/Sound.h"
#include "entities/ItemEntity.h"
#include "entities/Player.h"
#include "items/IBag.h"
#include "items/ItemContainer.h"
#include "items/ItemStore.h"
#include "machines/Machine.h"
#include "machines/components/ItemStorageComponent.h"

namespace inventory_controller {

// These names must match what bindItemContainer composes from a prefix and a store name: "player"
// and the store "equipment" give "player.equipment". A mismatch would make the special cases for
// trash, equipment and machine stores silently stop applying.
constexpr const char* trashGroup = "player.trash";
constexpr const char* equipmentGroup = "player.equipment";
constexpr const char* inventoryGroup = "player.inventory";
constexpr const char* bagPrefix = "player.bag";
constexpr const char* machinePrefix = "machine.";
// What a host may make a client hold: more groups or slots than any panel
// binds are refused.
constexpr size_t maxGroups = 64;
constexpr uint32_t maxGroupSlots = 1024;

// Slot 2 gives "player.bag2". The number is the equipment slot the bag is worn in, not a count of
// bags.
std::string bagGroup(int equipmentSlot) {
    return formatString("player.bag$+", equipmentSlot);
}

// Whether a click may leave the stack in the slot. Taking a whole stack out
// needs no rule: a store whose rule refuses the empty stack (the worn
// equipment) would otherwise keep what was put into it for good.
bool acceptsClick(const ItemStore& store, int slot, const ItemStack& stack) {
    return stack.isEmpty() ? store.hasSlot(slot) : store.isAllowedStackInSlot(slot, stack);
}

// Whether a copy still shows the stack. Memory chip states never compare
// equal, nor do bags holding a chip: stacks of the same kind and count that
// do not compare equal are told apart by their encodings.
bool showsSameStack(const ItemStack& copy, const ItemStack& stack) {
    if (copy == stack) return true;
    if (copy.getItem() != stack.getItem() || copy.getStackSize() != stack.getStackSize()) return false;
    std::vector<uint8_t> shown, now;
    SerialCodec<ItemStack>::encode(shown, copy);
    SerialCodec<ItemStack>::encode(now, stack);
    return shown == now;
}

// A factor times a float component, in 32.32 fixed point, truncated toward zero.
fixed scaled(float component, double factor) {
    // The factor 4294967296 is 2 to the 32nd, the raw value of 1.0. A component of 0.5 with factor
    // 1.2 gives 0.6, or raw 2576980377 after the fraction is cut off.
    return fixed::fromRaw(static_cast<long long>(static_cast<double>(component) * factor * 4294967296.0));
}

} // namespace inventory_controller

using namespace inventory_controller;

// Members are built in the order the class declares them, not the order written here, and the
// header numbers the operations by that order. Each body runs on the side named by its RunsOn
// argument.
InventoryController::InventoryController(ControllerChannel& channel, ItemRecipe::Level level)
    : Controller(channel),
      leftClickOp(this, RunsOn::Host, [this](std::string group, uint32_t slot) { return leftClick(group, slot); }),
      rightClickOp(this, RunsOn::Host, [this](std::string group, uint32_t slot) { return rightClick(group, slot); }),
      shiftClickOp(this, RunsOn::Host, [this](std::string group, uint32_t slot) { shiftClick(group, slot); }),
      makeRecipeOp(this, RunsOn::Host, [this](uint32_t recipeId) { makeRecipe(recipeId); }),
      resizeCopyOp(this, RunsOn::Client,
                   [this](std::string group, uint32_t size) {
                       // An oversized request is dropped before an entry is made for it, so it
                       // leaves no trace in the map.
                       if (size > maxGroupSlots) return;
                       auto found = boundStores.find(group);
                       if (found == boundStores.end()) {
                           // Only new names count against the limit: with 64 groups bound a 65th
                           // is refused, while the 64 can still be resized.
                           if (boundStores.size() >= maxGroups) return;
                           found = boundStores.emplace(group, BoundStore()).first;
                       }
                       found->second.copy.resize(size);
                   }),
      setCopySlotOp(this, RunsOn::Client,
                    [this](std::string group, uint32_t slot, ItemStack stack) {
                        // The host's copy was written by update already.
                        if (getRunsOnPolicy() == RunsOn::Host) return;
                        auto found = boundStores.find(group);
                        // The slot must already exist in the copy, so the resize for a group has
                        // to arrive before its stacks; bindItemStore sends it at binding time and
                        // update sends stacks later.
                        if (found == boundStores.end() || slot >= found->second.copy.size()) return;
                        found->second.copy[slot] = stack;
                    }),
      allowCheatBookOp(this, RunsOn::Client, [this]() { cheatBookAllowed = true; }),
      bagSettingOp(this, RunsOn::Host,
                   [this](uint32_t equipmentSlot, std::string key, std::vector<uint8_t> value) {
                       applyBagSetting(equipmentSlot, key, value);
                   }),
      cheatTakeOp(this, RunsOn::Host, [this](ItemStack stack) { return cheatTake(std::move(stack)); }),
      recipeLevel(level) {}

InventoryController::~InventoryController() = default;

// ---- Binding ----

void InventoryController::onConnect() {
    connected = true;
    bindItemContainer("player", getPlayer().getItemContainer());
}

void InventoryController::onConnect(ItemRecipe::Level level) {
    recipeLevel = level;
    onConnect();
}

// The machine is stored before anything is bound, since storeOf and shiftClick consult it. The
// final onConnect is a virtual call, so a panel's override of it runs here as well.
void InventoryController::bindMachine(std::shared_ptr<Machine> boundMachine) {
    machine = std::move(boundMachine);
    if (machine)
        if (auto* storage = machine->tryGetComponent<ItemStorageComponent>())
            bindItemContainer("machine", storage->container);
    onConnect();
}

// Binding keeps a plain pointer to each store, so the container must stay alive and in place for
// as long as the group is used.
void InventoryController::bindItemContainer(const std::string& prefix, ItemContainer& container) {
    for (const std::string& name : container.getOrderedStores())
        bindItemStore(formatString("$+.$+", prefix, name), &container.store(name));
}

void InventoryController::bindItemStore(const std::string& group, ItemStore* store) {
    BoundStore& bound = boundStores[group];
    bound.store = store;
    // The bag fields are cleared so that the entry counts as an ordinary store; rebindBag fills
    // them in again after this call.
    bound.bagSlot = -1;
    bound.bagItem = nullptr;
    bound.bagState = nullptr;
    uint32_t size = store ? static_cast<uint32_t>(store->getNumSlots()) : 0;
    // Entries that fit the new size are kept, here and on the client, so both copies stay alike
    // and update sends only the slots where the new store differs. A null store shrinks both
    // copies to nothing.
    bound.copy.resize(size);
    resizeCopyOp(group, size);
}

void InventoryController::rebindBag(int equipmentSlot) {
    std::string group = bagGroup(equipmentSlot);
    ItemStore& equipment = getPlayer().equipment();
    auto slotIt = equipment.at(equipmentSlot);
    if (slotIt == equipment.end()) return;
    ItemStack& worn = *slotIt;
    // A slot without a bag still gets an entry, bound to no store, which empties the client's copy
    // of a bag that was taken off.
    const auto* bag = worn.getItemAs<IBag>();
    if (!bag) {
        bindItemStore(group, nullptr);
        return;
    }
    bindItemStore(group, &bag->bagStore(worn));
    BoundStore& bound = boundStores[group];
    bound.bagSlot = equipmentSlot;
    // Kind and state address identify the stack whose store is bound. The address is only
    // compared, never followed, so it may outlast the state it points to.
    bound.bagItem = worn.getItem();
    bound.bagState = worn.getConstStatePtr();
}

void InventoryController::dropBagBinding(int equipmentSlot) {
    bindItemStore(bagGroup(equipmentSlot), nullptr);
}

ItemStore* InventoryController::storeOf(const std::string& group) {
    auto found = boundStores.find(group);
    if (found == boundStores.end() || !found->second.store) return nullptr;
    // A removed machine dropped its stacks into the world: its stores are
    // no longer there to take from or put into.
    if (isMachineGone() && group.rfind(machinePrefix, 0) == 0) return nullptr;
    BoundStore& bound = found->second;
    if (bound.bagSlot < 0) return bound.store;
    // A bag's store lives in the state of the stack worn in its slot: once
    // that stack was replaced, the binding follows whatever is worn now.
    const ItemStore& equipment = getPlayer().equipment();
    // This test comes before the iterator is advanced, which would otherwise run past the end of
    // the equipment.
    if (!equipment.hasSlot(bound.bagSlot)) return nullptr;
    const ItemStack& worn = *(equipment.begin() + bound.bagSlot);
    if (worn.getItem() == bound.bagItem && worn.getConstStatePtr() == bound.bagState) return bound.store;
    rebindBag(bound.bagSlot);
    // Read again from the map because rebindBag has rewritten the entry; the result is null when
    // the slot now holds no bag.
    return boundStores[group].store;
}

const InventoryController::BoundStore* InventoryController::findBound(const std::string& group) const {
    auto found = boundStores.find(group);
    return found == boundStores.end() ? nullptr : &found->second;
}

std::vector<std::string> InventoryController::getBoundGroups() const {
    std::vector<std::string> groups;
    for (const auto& [group, bound] : boundStores) groups.push_back(group);
    // The map has no fixed order, so sorting makes update's passes repeatable. "player.bag0" comes
    // before "player.equipment", so a bag discovered while the equipment is scanned has its
    // contents sent in the following pass.
    std::sort(groups.begin(), groups.end());
    return groups;
}

ItemStack InventoryController::getStack(const std::string& group, int slot) const {
    const BoundStore* bound = findBound(group);
    if (!bound || slot < 0 || static_cast<size_t>(slot) >= bound->copy.size()) return {};
    return bound->copy[static_cast<size_t>(slot)];
}

ItemStack* InventoryController::getCopyStack(const std::string& group, int slot) {
    auto found = boundStores.find(group);
    if (found == boundStores.end() || slot < 0 || static_cast<size_t>(slot) >= found->second.copy.size()) return nullptr;
    // The pointer holds only until the group's copy is resized, which can move or remove the
    // stacks.
    return &found->second.copy[static_cast<size_t>(slot)];
}

ItemStack& InventoryController::getCursorStack() {
    return getPlayer().getCursorStack();
}

glm::vec4 InventoryController::getSlotHighlight(const std::string&, int, ItemStack&) {
    return glm::vec4(0.0f);
}

void InventoryController::getExtraToolTipLines(const std::string&, int, ItemStack&, ToolTip&) {}

// ---- Update and detaching ----

void InventoryController::update() {
    Controller::update();
    // Only the host has real stores to compare; a client's copies change through the operations it
    // receives.
    if (!getWorld().isLocal()) return;
    // Groups bound during the pass are pushed in the next one.
    for (const std::string& group : getBoundGroups()) {
        ItemStore* store = storeOf(group);
        if (!store) continue;
        size_t size = boundStores[group].copy.size();
        for (size_t slot = 0; slot < size; ++slot) {
            ItemStack now = store->getStackInSlot(static_cast<int>(slot));
            // Bindings made below may move other entries, never this one's stacks.
            ItemStack& copy = boundStores[group].copy[slot];
            if (showsSameStack(copy, now)) continue;
            copy = now;
            setCopySlotOp(group, static_cast<uint32_t>(slot), now);
            // Fresh copy slots are empty, so a bag already worn when the panel opens counts as a
            // change here and gets bound in the first pass.
            if (group == equipmentGroup) rebindBag(static_cast<int>(slot));
        }
    }
    if (!cheatBookAllowed && getPlayer().hasPermission(UserPermission::GiveSelfItems)) {
        // Set before sending so the permission is announced once. Nothing here takes it back,
        // which is why cheatTake asks for the permission again on each request.
        cheatBookAllowed = true;
        allowCheatBookOp();
    }
}

void InventoryController::onDetached(LocalWorld& world) {
    Player& player = getPlayer();
    ItemStack& cursor = player.getCursorStack();
    if (cursor.isEmpty()) return;
    glm::vec3 forward = player.getForwardVector();
    glm::vec<3, fixed> position = player.getEyePos();
    glm::vec<3, fixed> velocity = player.getVelocity();
    // The item starts 1.2 units ahead of the eyes and moves 0.4 faster than the player along the
    // view direction.
    for (int a = 0; a < 3; ++a) {
        position[a] += scaled(forward[a], 1.2);
        velocity[a] += scaled(forward[a], 0.4);
    }
    world.spawn<ItemEntity>(position, velocity, cursor);
    // Cleared once the entity has been given the stack; otherwise the same items would exist both
    // in the world and on the cursor.
    cursor = ItemStack();
}

// ---- Host bodies ----

ItemStack InventoryController::leftClick(const std::string& group, uint32_t slot) {
    Player& player = getPlayer();
    ItemStack& cursor = player.getCursorStack();
    // The trash does not merge. Putting a stack in overwrites the one there, which is then lost,
    // while an empty cursor takes the last one back. The slot number sent is ignored in favour of
    // slot 0.
    if (group == trashGroup) {
        ItemStore& trash = player.trash();
        if (cursor.isEmpty()) {
            cursor = trash.getStackInSlot(0);
            trash.setStackInSlot(0, ItemStack());
        } else {
            trash.setStackInSlot(0, cursor);
            cursor = ItemStack();
        }
        return cursor;
    }
    return mergeClick(group, slot, &ItemStack::leftMergeFrom);
}

ItemStack InventoryController::rightClick(const std::string& group, uint32_t slot) {
    return mergeClick(group, slot, &ItemStack::rightMergeFrom);
}

ItemStack InventoryController::mergeClick(const std::string& group, uint32_t slot,
                                          void (ItemStack::*merge)(ItemStack&)) {
    Player& player = getPlayer();
    ItemStack& cursor = player.getCursorStack();
    ItemStore* store = storeOf(group);
    // The range is tested while the slot is still unsigned, since a huge value could turn negative
    // in the cast below. A refused click answers with the unchanged cursor, which puts the
    // client's cursor right again.
    if (!store || slot >= static_cast<uint32_t>(store->getNumSlots())) return cursor;
    int index = static_cast<int>(slot);
    // Merged on copies: a slot that refuses the result keeps both as they were.
    ItemStack slotCopy = store->getStackInSlot(index);
    ItemStack cursorCopy = cursor;
    (slotCopy.*merge)(cursorCopy);
    if (!acceptsClick(*store, index, slotCopy)) return cursor;
    store->setStackInSlot(index, slotCopy);
    cursorCopy.onMovedBy(player);
    cursor = cursorCopy;
    // The bag's store may have left with its stack, so the binding is dropped at once instead of
    // keeping the old pointer. When update sees the slot changed, it binds whatever is worn then.
    if (group == equipmentGroup) dropBagBinding(index);
    return cursor;
}

void InventoryController::shiftClick(const std::string& group, uint32_t slot) {
    std::vector<ItemStore*> targets;
    // Player stacks, those in bags included, go to the machine's stores in their order; stacks
    // from any other group go to the inventory. Without a machine the target list stays empty and
    // the stack returns to its slot.
    if (group.rfind("player.", 0) == 0) {
        if (machine)
            if (auto* storage = machine->tryGetComponent<ItemStorageComponent>())
                for (const std::string& name : storage->container.getOrderedStores())
                    if (ItemStore* target = storeOf(formatString("machine.$+", name))) targets.push_back(target);
    } else if (ItemStore* target = storeOf(inventoryGroup)) {
        targets.push_back(target);
    }
    ItemStore* source = storeOf(group);
    if (!source || slot >= static_cast<uint32_t>(source->getNumSlots())) return;
    int index = static_cast<int>(slot);
    ItemStack moving = source->getStackInSlot(index);
    moving.onMovedBy(getPlayer());
    // Each target takes what it can from the same stack, and the rest is offered to the next. What
    // is left at the end goes back to the source slot.
    for (ItemStore* target : targets) target->insertStack(moving);
    source->setStackInSlot(index, moving);
    if (group == equipmentGroup) dropBagBinding(index);
}

void InventoryController::makeRecipe(uint32_t recipeId) {
    ItemRecipe* recipe = itemRecipeRegistry.getRecipeByID(recipeId);
    Player& player = getPlayer();
    if (!recipe || !recipe->canBeMade(player)) return;
    recipe->make(player);
    glm::vec<3, fixed> eye = player.getEyePos();
    // Shifting the raw value right by 32 rounds down to the block, also below zero: -0.5 gives -1,
    // where a plain cast to int would give 0.
    World::Position at(static_cast<int>(static_cast<long long>(eye.x.getRaw()) >> 32),
                       static_cast<int>(static_cast<long long>(eye.y.getRaw()) >> 32),
                       static_cast<int>(static_cast<long long>(eye.z.getRaw()) >> 32));
    getWorld().playSound(Sound::construct, at, glm::vec3(0.0f));
}

void InventoryController::applyBagSetting(uint32_t equipmentSlot, const std::string& key,
                                          const std::vector<uint8_t>& value) {
    auto found = boundStores.find(equipmentGroup);
    if (found == boundStores.end() || !found->second.store || equipmentSlot >= found->second.copy.size()) return;
    ItemStack& copy = found->second.copy[equipmentSlot];
    // The remembered copy gets the same change as the worn bag, so that update finds the two alike
    // and does not send the stack back to the client that made the change.
    if (auto* bag = copy.getItemAs<IBag>()) bag->applyBagTransform(copy, key, value);
    auto worn = found->second.store->at(static_cast<int>(equipmentSlot));
    if (auto* bag = worn->getItemAs<IBag>()) bag->applyBagTransform(*worn, key, value);
}

ItemStack InventoryController::cheatTake(ItemStack stack) {
    Player& player = getPlayer();
    ItemStack& cursor = player.getCursorStack();
    if (!player.hasPermission(UserPermission::GiveSelfItems)) {
        getWorld().onRefusedRequest(
            player, formatString("Player '$+' attempted to obtain a cheat stack without the GiveSelfItems permission.",
                                 player.getName()));
        return cursor;
    }
    // A stack is never larger than its kind allows, whatever a client asks.
    if (stack.getStackSize() > stack.getMaxStackSize()) stack.setStackSize(stack.getMaxStackSize());
    stack.onMovedBy(player);
    cursor.leftMergeFrom(stack);
    return cursor;
}

// ---- Client side ----

void InventoryController::onSlotLeftClick(const std::string& group, int slot, bool shiftHeld) {
    if (busy || slot < 0) return;
    // Set before the call, so that an answer arriving at once can clear it; set afterwards, it
    // would stay true and block further clicks.
    busy = true;
    if (shiftHeld) {
        // A shift click leaves the cursor alone, so its answer carries no stack and only frees the
        // panel for the next click.
        shiftClickOp(group, static_cast<uint32_t>(slot))->then([this] { busy = false; });
        return;
    }
    leftClickOp(group, static_cast<uint32_t>(slot))->then([this](const ItemStack& answer) {
        getPlayer().getCursorStack() = answer;
        busy = false;
    });
}

void InventoryController::onSlotRightClick(const std::string& group, int slot) {
    if (busy || slot < 0) return;
    busy = true;
    rightClickOp(group, static_cast<uint32_t>(slot))->then([this](const ItemStack& answer) {
        getPlayer().getCursorStack() = answer;
        busy = false;
    });
}

void InventoryController::takeCheatStack(const ItemStack& stack) {
    if (busy) return;
    busy = true;
    cheatTakeOp(stack)->then([this](const ItemStack& answer) {
        getPlayer().getCursorStack() = answer;
        busy = false;
    });
}
