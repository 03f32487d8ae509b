/*
 * Builds a player, reports changes to its item slots and turns its state into a record and back.
 * On a local world each change to a store runs one callback, which on a server goes through
 * tellOfSlot to the owner's client and, for drawn slots, to the others, and then lets worn items
 * react. serializeState and serializeStateForOthers write the same field order, so
 * deserializeState can read either. The two paths share shownStacks, the last look other clients
 * were told of: tellOfSlot compares against it, and loading a record refills it.
 */
#include "entities/Player.h"

#include <algorithm>
#include <utility>

#include "World/LocalWorld.h"
#include "blocks/Block.h"
#include "core/Sound.h"
#include "entities/ItemEntity.h"
#include "items/IEquipment.h"
#include "items/Item.h"
#include "net/ServerWorld.h"

Player::HandTool Player::handToolInstance;

namespace {

// Used for the live container and for the temporary ones made while writing and reading records,
// so that all have the same stores in the same order.
ItemContainer& declareStores(ItemContainer& container) {
    container.withStore("inventory", Player::inventorySlots)
        .withStore("equipment", Player::equipmentSlots, ItemStore::Rules::itemExtends<IEquipment>())
        .withStore("trash", Player::trashSlots);
    return container;
}

} // namespace

// ---- Hand tool ----

bool Player::HandTool::canDig(const ItemStack&, const Block& block) const {
    // The block alone decides here; the stack is ignored. The cast is there because the interface
    // hands over a const block.
    return const_cast<Block&>(block).canManuallyDig();
}

float Player::HandTool::getPowerAgainst(const ItemStack&, const Block&) const {
    return 1.0f;
}

const Sound& Player::HandTool::getDigSoundFor(const ItemStack&, const Block&) const {
    return Sound::NONE;
}

void Player::HandTool::harvest(ItemStack&, LocalWorld& world, const glm::vec<3, cint<int>>& position) const {
    world.breakBlock(position, true);
}

// ---- Construction ----

Player::Player(World& world, std::string typeName, uint64_t id, std::string name)
    : CameraEntity(world, std::move(typeName), id, glm::dvec3(0, 0, 60), glm::vec3(0)),
      IChunkInterestedEntity(static_cast<Entity&>(*this)), name(std::move(name)),
      stomach{"main:apple", "main:apple", "main:apple"}, interestPosition(position),
      inventoryStore(&declareStores(itemContainer).store("inventory")),
      equipmentStore(&itemContainer.store("equipment")), trashStore(&itemContainer.store("trash")),
      selected(inventoryStore->at(0)), lastAcceptedPosition(position) {
    stomach.reserve(8);
    // The channels are made before the callback is set, because a change in equipment slot n leads
    // to reattachGadget, which works on channel n + 1.
    for (int i = 0; i < numControllerChannels; ++i)
        controllerChannels.push_back(std::make_unique<ControllerChannel>(*this, static_cast<uint8_t>(i)));
    if (world.isLocal()) {
        // One callback for every store: a server tells the clients of each
        // change; a worn item learns that it was put on.
        auto* server = dynamic_cast<ServerWorld*>(&world);
        // On a local world that is not a ServerWorld, server is null: nothing is sent, but worn
        // items still react.
        itemContainer.withStackUpdatedCallback([this, server](const std::string& storeName, int slot,
                                                              const ItemStack& stack) {
            if (server) tellOfSlot(*server, storeName, slot, stack);
            if (storeName != "equipment") return;
            reattachGadget(slot);
            // An emptied slot still goes through reattachGadget above, but there is no item left
            // to notify.
            if (!stack.isEmpty()) stack.getItem()->onEquippedBy(*this, stack);
        });
    }
}

// Members are destroyed in reverse order after this body, shownStacks before selected. A change
// delivered by selected at that point would reach shownStacks after its end if the original
// callback were still set.
Player::~Player() {
    // A player going away tells nobody of its stores (the selected slot's
    // last changes are delivered as it goes, perhaps with its world half gone).
    itemContainer.withStackUpdatedCallback([](const std::string&, int, const ItemStack&) {});
    // The controllers go while the player they belong to is still whole.
    controllerChannels.clear();
}

WorldView& Player::getView() {
    if (!view) view = std::make_unique<WorldView>(world);
    return *view;
}

void Player::onLoaded(LocalWorld& local) {
    if (cursorStack.isEmpty()) return;
    local.spawn<ItemEntity>(position, fixed3(fixed(), fixed(), fixed()), cursorStack);
    // Emptied after the spawn, so that neither a second call nor a later record yields the same
    // stack again.
    cursorStack = ItemStack();
}

// ---- Slots as clients see them ----

int Player::drawnSlotIndex(const std::string& storeName, int slot) {
    // With 10 hot bar slots, inventory slot 3 gives 3, inventory slot 12 gives -1 and equipment
    // slot 2 gives 10 + 2 = 12. The highest index is 16, the last of the 17 entries in
    // shownStacks.
    if (storeName == "inventory") return slot >= 0 && slot < hotBarSlots ? slot : -1;
    if (storeName == "equipment") return slot >= 0 && slot < equipmentSlots ? hotBarSlots + slot : -1;
    return -1;
}

ItemStack Player::shownToOthers(const ItemStack& stack) {
    // An empty stack is answered first, so getItem is only followed for a stack that holds
    // something.
    return stack.isEmpty() ? ItemStack() : stack.getItem()->shownToOthers(stack);
}

void Player::tellOfSlot(ServerWorld& server, const std::string& storeName, int slot, const ItemStack& stack) {
    // The owner gets the real stack for any store and slot, before the filter for drawn slots
    // applies.
    sendOwnSerialMessage(MessageType::SlotUpdate, storeName, static_cast<uint32_t>(slot), stack);
    const int drawn = drawnSlotIndex(storeName, slot);
    if (drawn < 0) return;
    ItemStack shown = shownToOthers(stack);
    // The comparison is between the shown forms, so a change that others cannot see costs them no
    // message.
    if (shown == shownStacks[static_cast<size_t>(drawn)]) return;
    shownStacks[static_cast<size_t>(drawn)] = shown;
    std::vector<uint8_t> bytes;
    serializeInto(bytes, MessageType::SlotUpdate, storeName, static_cast<uint32_t>(slot), shown);
    server.sendMessageToOthers(getId(), bytes.data(), bytes.size());
}

// ---- Record ----

void Player::serializeState(std::vector<uint8_t>& out) const {
    // Six raw values, position x, y, z and then velocity x, y, z; deserializeState reads them into
    // raw[0] to raw[5].
    for (const fixed3* v : {&position, &velocity})
        for (int a = 0; a < 3; ++a) serializeInto(out, static_cast<long long>((*v)[a].getRaw()));
    serializeInto(out, pitch, yaw);
    // The container's form, its stores in the order they were declared.
    serializeInto(out, static_cast<uint32_t>(itemContainer.getOrderedStores().size()));
    for (const std::string& storeName : itemContainer.getOrderedStores())
        serializeInto(out, storeName, itemContainer.store(storeName));
    serializeInto(out, name);
    skin.encodeVSP(out);
    // Progress in the order of the milestone ids, so that equal players write equal records.
    std::vector<std::pair<std::string, uint64_t>> progress(milestoneProgress.begin(), milestoneProgress.end());
    std::sort(progress.begin(), progress.end());
    // A count followed by id and mask pairs, written by hand from the sorted copy. The reader
    // decodes this part as an unordered_map, so it must keep that form.
    serializeInto(out, static_cast<uint32_t>(progress.size()));
    for (const auto& [milestone, mask] : progress) serializeInto(out, milestone, mask);
    serializeInto(out, crouching, mapPins, cursorStack, stomach, digestionCounter);
}

void Player::serializeStateForOthers(std::vector<uint8_t>& out, const fixed3& shownAt) const {
    for (int a = 0; a < 3; ++a) serializeInto(out, static_cast<long long>(shownAt[a].getRaw()));
    for (int a = 0; a < 3; ++a) serializeInto(out, static_cast<long long>(0));
    serializeInto(out, pitch, yaw);
    // A fresh container starts empty, so whatever is not copied below, such as inventory slots 10
    // to 49 and the trash, goes out as empty.
    ItemContainer seen;
    declareStores(seen);
    for (int slot = 0; slot < equipmentSlots; ++slot)
        seen.store("equipment").setStackInSlot(slot, shownToOthers(equipmentStore->getStackInSlot(slot)));
    for (int slot = 0; slot < hotBarSlots; ++slot)
        seen.store("inventory").setStackInSlot(slot, shownToOthers(inventoryStore->getStackInSlot(slot)));
    serializeInto(out, static_cast<uint32_t>(seen.getOrderedStores().size()));
    for (const std::string& storeName : seen.getOrderedStores()) serializeInto(out, storeName, seen.store(storeName));
    serializeInto(out, name);
    skin.encodeVSP(out);
    // Empty values in place of the private fields, with types matching the end of serializeState:
    // the first zero is the milestone count, the last the digestion counter.
    serializeInto(out, uint32_t(0), crouching, std::vector<MapPin>(), ItemStack(), std::vector<std::string>(),
                  uint32_t(0));
}

bool Player::withinRecordLimits(const std::unordered_map<std::string, uint64_t>& progress,
                                const std::vector<MapPin>& pins, const std::vector<std::string>& foods) {
    // The counts come first, so the loops below run over bounded collections. Lengths are in
    // bytes, and a value exactly at its limit passes.
    if (progress.size() > maxMilestones || pins.size() > maxMapPins || foods.size() > maxFoods) return false;
    for (const auto& [id, mask] : progress)
        if (id.size() > maxNameBytes) return false;
    for (const MapPin& pin : pins)
        if (pin.name.size() > maxNameBytes) return false;
    for (const std::string& food : foods)
        if (food.size() > maxNameBytes) return false;
    return true;
}

uint64_t Player::deserializeState(const uint8_t* data, uint64_t size) {
    // Every field is read into a scratch copy first: a record that fails
    // anywhere changes nothing.
    size_t at = 0;
    // Moves past what a decoder used. A decoder that used 0 bytes has failed, and the caller then
    // returns 0 at once.
    auto step = [&](size_t used) {
        at += used;
        return used != 0;
    };
    long long raw[6];
    float newPitch = 0, newYaw = 0;
    for (long long& r : raw)
        if (!step(SerialCodec<long long>::decode(data + at, size - at, r))) return 0;
    if (!step(deserialize(data + at, size - at, newPitch, newYaw))) return 0;
    ItemContainer scratch;
    declareStores(scratch);
    if (!step(SerialCodec<ItemContainer>::decode(data + at, size - at, scratch))) return 0;
    std::string newName;
    if (!step(SerialCodec<std::string>::decode(data + at, size - at, newName))) return 0;
    VoxelSprite newSkin;
    if (!step(newSkin.decodeVSP(data + at, size - at))) return 0;
    std::unordered_map<std::string, uint64_t> newProgress;
    bool newCrouching = false;
    std::vector<MapPin> newPins;
    ItemStack newCursor;
    std::vector<std::string> newStomach;
    uint32_t newCounter = 0;
    if (!step(deserialize(data + at, size - at, newProgress, newCrouching, newPins, newCursor, newStomach,
                          newCounter)))
        return 0;
    // The last check that can refuse the record; from here on members are overwritten.
    if (!withinRecordLimits(newProgress, newPins, newStomach)) return 0;

    for (int a = 0; a < 3; ++a) {
        position[a] = fixed::fromRaw(raw[a]);
        velocity[a] = fixed::fromRaw(raw[3 + a]);
    }
    pitch = newPitch;
    yaw = newYaw;
    // The stores take the scratch stores' stacks without firing callbacks.
    std::vector<uint8_t> stores;
    SerialCodec<ItemContainer>::encode(stores, scratch);
    // Comes before the decode, while the old stacks are still in place, so that changes pending on
    // the selected slot are not mixed with the record's stacks.
    selected.flush();
    SerialCodec<ItemContainer>::decode(stores.data(), stores.size(), itemContainer);
    // The record is what the client is sent whole: the selected slot's batch
    // does not report its stacks again.
    selected.settle();
    // Since no callback ran for the new stacks, the table is refilled here. With stale entries,
    // tellOfSlot could hold back a needed update or send a needless one.
    for (int slot = 0; slot < hotBarSlots; ++slot)
        shownStacks[static_cast<size_t>(slot)] = shownToOthers(inventoryStore->getStackInSlot(slot));
    for (int slot = 0; slot < equipmentSlots; ++slot)
        shownStacks[static_cast<size_t>(hotBarSlots + slot)] = shownToOthers(equipmentStore->getStackInSlot(slot));
    name = std::move(newName);
    // Compared before the move below replaces the old skin; a record with an equal skin leaves the
    // stamp alone.
    if (!(skin == newSkin)) ++skinStamp;
    skin = std::move(newSkin);
    milestoneProgress = std::move(newProgress);
    crouching = newCrouching;
    mapPins = std::move(newPins);
    cursorStack = newCursor;
    stomach = std::move(newStomach);
    digestionCounter = newCounter;
    interestPosition = position;
    // The loaded place becomes the reference for client positions, with the step count restarted,
    // so that later moves are not measured from where the player stood before.
    lastAcceptedPosition = position;
    stepsSinceAccepted = 0;
    // The number of bytes read, which is never 0 on success, so 0 can stand for a refused record.
    return at;
}
