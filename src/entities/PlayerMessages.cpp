/*
 * Encodes, decodes and checks the messages that pass between a player's client and the host. A
 * message opens with a four-byte type code, followed by the rest of a plain struct or by a
 * serialised record. The client moves itself and reports its state; the host accepts that state in
 * onClientStateUpdate or imposes its own with the Resync flag. Until the client answers with the
 * same flag, the host drops its state updates. lastAcceptedPosition and stepsSinceAccepted are the
 * base from which the next move is measured.
 */
#include "entities/Player.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/ChatColor.h"
#include "entities/AirMovementPhysics.h"
#include "entities/PlayerVectors.h"
#include "net/RemoteWorld.h"

// These structs are sent as their memory image, and readPlain accepts only an exact size, so a
// changed layout has to reach both ends together.
static_assert(sizeof(Player::RightClickMessage) == 56);
static_assert(sizeof(Player::SetSelectedSlotMessage) == 8);
static_assert(sizeof(Player::StateUpdateMessage) == 72);
static_assert(sizeof(Player::UpdateDigStateMessage) == 32);
static_assert(std::endian::native == std::endian::little, "player messages are sent as their bytes");

namespace {

fixed3 fromRaw(const int64_t raw[3]) {
    return {fixed::fromRaw(raw[0]), fixed::fromRaw(raw[1]), fixed::fromRaw(raw[2])};
}

void toRaw(const fixed3& v, int64_t raw[3]) {
    for (int a = 0; a < 3; ++a) raw[a] = static_cast<long long>(v[a].getRaw());
}

} // namespace

// ---- Messages ----

namespace {

// Copied out rather than read through a cast, since the buffer may not be aligned. Callers make
// sure that four bytes exist.
uint32_t codeOf(const void* data) {
    uint32_t code;
    std::memcpy(&code, data, 4);
    return code;
}

template <typename R>
bool readPlain(const void* data, uint64_t size, R& record) {
    // The size includes the type code. On a mismatch the record is left untouched.
    if (size != sizeof(R)) return false;
    std::memcpy(&record, data, sizeof(R));
    return true;
}

} // namespace

// Refuses the listed types when they come from a client, such as slot contents or a stomach, and
// anything too short to hold a type code.
bool Player::acceptsFromClient(const void* data, uint64_t size) const {
    if (size < 4) return false;
    switch (static_cast<MessageType>(codeOf(data))) {
    case MessageType::SlotUpdate:
    case MessageType::DigState:
    case MessageType::AchievementCompleted:
    case MessageType::MapPins:
    case MessageType::Stomach: return false;
    default: return true;
    }
}

// A break hands the message on to the world; a return ends it here. Unlisted types therefore reach
// the world, as do slot and dig messages of the wrong size.
void Player::onMessage(const void* data, uint64_t size) {
    if (size < 4) return;
    const auto* bytes = static_cast<const uint8_t*>(data);
    switch (static_cast<MessageType>(codeOf(data))) {
    case MessageType::SelectSlot: {
        SetSelectedSlotMessage message;
        if (!readPlain(data, size, message)) break;
        // Compared as unsigned before the cast, so a huge value cannot turn into a negative slot.
        // A slot out of range is ignored.
        if (message.slot < static_cast<uint32_t>(inventorySlots)) selectSlot(static_cast<int>(message.slot));
        return;
    }
    case MessageType::OpenInventory: openInventory(); return;
    case MessageType::OpenMap: openMap(); return;
    case MessageType::DigState: {
        UpdateDigStateMessage message;
        if (!readPlain(data, size, message)) break;
        onDigState(message);
        return;
    }
    case MessageType::AchievementCompleted: {
        // A whole record or nothing.
        std::string milestone;
        uint8_t index = 0;
        size_t used = deserialize(bytes + 4, size - 4, milestone, index);
        if (used != 0 && used == size - 4) onAchievementCompleted(milestone, index);
        return;
    }
    default: break;
    }
    world.onPlayerMessage(*this, data, size);
}

void Player::selectSlot(int slot) {
    // The old slot's handle is flushed before it is replaced. The slot must already be in range.
    selected.flush();
    selected = inventory().at(slot);
}

void Player::sendPlayerMessage(MessageType type, const uint8_t* data, uint64_t size) {
    std::vector<uint8_t> bytes;
    SerialCodec<uint32_t>::encode(bytes, static_cast<uint32_t>(type));
    if (size) bytes.insert(bytes.end(), data, data + size);
    sendMessage(bytes.data(), bytes.size());
}

void Player::onRightClick() {
    RightClickMessage message;
    toRaw(getEyePos(), message.origin);
    glm::vec3 forward = getForwardVector();
    toRaw(fixed3(fixed(forward.x), fixed(forward.y), fixed(forward.z)), message.direction);
    sendPlainMessage(message);
}

void Player::onSetHUD(int hud) {
    // 0 stands for the tenth slot: 1 gives 0, 9 gives 8 and 0 gives 9. A negative number fails the
    // check below.
    int slot = hud == 0 ? 9 : hud - 1;
    if (slot < 0 || slot >= inventorySlots) return;
    selectSlot(slot);
    // Another slot may mean another tool, so a running dig is not carried over.
    digState.digging = false;
    SetSelectedSlotMessage message;
    message.slot = static_cast<uint32_t>(slot);
    sendPlainMessage(message);
}

void Player::onOpenInventory() {
    sendPlainMessage(MessageType::OpenInventory);
}

void Player::onDrop() {
    sendPlainMessage(MessageType::Drop);
}

void Player::onOpenMap() {
    sendPlainMessage(MessageType::OpenMap);
}

void Player::onRequestModPanel() {
    if (auto* remote = dynamic_cast<RemoteWorld*>(&world)) {
        remote->requestModPanel();
        return;
    }
    writeChat("You can't open the moderation panel on singleplayer.", ChatColor::error);
}

void Player::sendChat(const std::string& text) {
    // The text has no length or terminator of its own; it ends where the message ends.
    sendPlayerMessage(MessageType::Chat, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// ---- Host ----

Player::StateUpdateMessage Player::stateMessage(ControlFlags flags) const {
    StateUpdateMessage message;
    toRaw(position, message.position);
    toRaw(velocity, message.velocity);
    message.yaw = yaw;
    message.pitch = pitch;
    // Taken from the parameter, not the member, so that a confirmation can carry Resync without
    // setting it on the player.
    message.flags = flags.unpack();
    message.noclip = noclip ? 1 : 0;
    return message;
}

void Player::sendStateUpdate() {
    sendPlainMessage(stateMessage(controlFlags));
}

void Player::teleport(const fixed3& target) {
    position = target;
    // The jump must not count as the client's own movement, so the legal distance is measured from
    // the target on.
    lastAcceptedPosition = target;
    stepsSinceAccepted = 0;
    // Set before sending, because the message copies controlFlags.
    controlFlags += ControlFlag::Resync;
    sendStateUpdate();
}

void Player::setNoclip(bool on) {
    noclip = on;
    sendStateUpdate();
}

double Player::getMaxLegalSpeed() const {
    // Walking: sprint acceleration against air friction on the ground axes;
    // the worn bonus is read, not spent.
    double horizontalFriction = double(AirMovementPhysics::friction) * 30.0;
    // A steady speed is reached where friction takes away as much as acceleration adds, hence the
    // division.
    double walk = (double(AirMovementPhysics::walkAcceleration) * AirMovementPhysics::sprintFactor +
                   std::max(0.0f, readEquipmentAcceleration())) /
                  horizontalFriction;
    // Vertically: the fall's end speed, a one-block step-up per step, or
    // thrust against gravity, whichever is fastest.
    double verticalFriction = double(AirMovementPhysics::friction) * 1.0;
    double fall = AirMovementPhysics::gravity / verticalFriction;
    double thrust = std::max(0.0f, readEquipmentThrust()) / verticalFriction;
    double vertical = std::max({fall, 1.0, thrust, double(jumpVelocity)});
    double body = std::sqrt(walk * walk + vertical * vertical);
    // Noclip: two directions at once horizontally and one vertically.
    double flying = noclipSpeed * std::sqrt(3.0);
    // A belt carries 1/48 block per step.
    return std::max(body, flying) + 1.0 / 48.0;
}

// With a top speed of 2, zero steps or one allows 3 blocks and two steps allow 5, as long as the
// credit limit is at least two.
double Player::getMaxLegalDistance(int steps) const {
    // A client states its position every step, so silent steps are credited
    // only up to a few: a silent client banks no movement. One block of slack
    // for the client running a step ahead.
    return getMaxLegalSpeed() * std::clamp(steps, 1, maxCreditedSteps) + 1.0;
}

// Returns true only when the state was taken over. The noclip byte of the message is not read:
// that setting is the host's to decide.
bool Player::onClientStateUpdate(const void* data, uint64_t size) {
    StateUpdateMessage message;
    if (!readPlain(data, size, message)) return false;
    ControlFlags flags = ControlFlags::fromRepr(message.flags);
    if (controlFlags.contains(ControlFlag::Resync)) {
        // Without the flag this state does not yet build on the one we imposed, so it is dropped
        // unjudged.
        if (!flags.contains(ControlFlag::Resync)) return false;
        controlFlags -= ControlFlag::Resync;
    }
    // The client's answer to a state we imposed: it holds ours now.
    const bool answer = flags.contains(ControlFlag::Resync);
    flags -= ControlFlag::Resync;
    // Taken even when the movement is then refused, and set before mayBeAt, whose crouch rule
    // reads it.
    controlFlags = flags;

    fixed3 target = fromRaw(message.position);
    fixed3 speed = fromRaw(message.velocity);
    double limit = getMaxLegalSpeed();
    bool legal = std::isfinite(message.yaw) && std::isfinite(message.pitch) && lengthOf(speed) <= limit &&
                 lengthOf(target - lastAcceptedPosition) <= getMaxLegalDistance(stepsSinceAccepted);
    if (legal) {
        // Unknown blocks give no value, and that counts as refused.
        std::optional<bool> free = mayBeAt(target);
        legal = free && *free;
    }
    if (!legal) {
        // Movement counts from the state the client is given. A refused
        // answer is not answered again: the client already took our state,
        // and asking once more would only repeat the round.
        lastAcceptedPosition = position;
        stepsSinceAccepted = 0;
        if (answer) return false;
        controlFlags += ControlFlag::Resync;
        sendStateUpdate();
        return false;
    }
    position = target;
    velocity = speed;
    yaw = message.yaw;
    pitch = message.pitch;
    lastAcceptedPosition = target;
    stepsSinceAccepted = 0;
    return true;
}

// ---- Host: typing ----

void Player::onClientTyping(const void* data, uint64_t size) {
    // Without its byte the message says nothing.
    if (size < 5) return;
    // Any non-zero byte means typing; what is sent on is 0 or 1.
    typing = static_cast<const uint8_t*>(data)[4] != 0;
    sendSerialMessage(MessageType::Typing, static_cast<uint8_t>(typing ? 1 : 0));
}

// ---- Client: what the host sends ----

bool Player::onHostStateUpdate(const void* data, uint64_t size, bool ours) {
    StateUpdateMessage message;
    if (!readPlain(data, size, message)) return false;
    fixed3 newPosition = fromRaw(message.position);
    fixed3 newVelocity = fromRaw(message.velocity);
    ControlFlags flags = ControlFlags::fromRepr(message.flags);
    // Stuck where the player cannot be: the host's word stands.
    std::optional<bool> free = mayBeAt(position);
    // Blocks not yet known count as stuck too.
    if (!free || !*free) {
        velocity = newVelocity;
        position = newPosition;
        noclip = message.noclip != 0;
        return true;
    }
    noclip = message.noclip != 0;
    if (ours) {
        // Our own movement stands unless the host moved us; then we take its
        // state and confirm it.
        if (!flags.contains(ControlFlag::Resync)) return true;
        position = newPosition;
        velocity = newVelocity;
        yaw = message.yaw;
        pitch = message.pitch;
        // A copy, so that Resync goes out once and does not stay in the player's own flags.
        ControlFlags confirmed = controlFlags;
        confirmed += ControlFlag::Resync;
        sendPlainMessage(stateMessage(confirmed));
        return true;
    }
    controlFlags = flags;
    // Another player's small drift is left alone. The position is replaced once it is off by more
    // than five steps of movement: at speed 0.2 that is 1 block, at rest any difference. The
    // velocity comes first because this tolerance uses it.
    if (lengthOf(newVelocity - velocity) > 1.0) velocity = newVelocity;
    if (lengthOf(newPosition - position) > 5.0 * lengthOf(velocity)) position = newPosition;
    yaw = message.yaw;
    pitch = message.pitch;
    return true;
}

// The record must fill the message exactly, and the store's name and the slot are checked before
// anything is written.
bool Player::onHostSlotUpdate(const void* data, uint64_t size) {
    if (size < 4) return false;
    std::string storeName;
    uint32_t slot = 0;
    ItemStack stack;
    size_t used = deserialize(static_cast<const uint8_t*>(data) + 4, size - 4, storeName, slot, stack);
    if (used == 0 || used != size - 4) return false;
    ItemStore* store = itemContainer.findStore(storeName);
    if (!store || slot >= static_cast<uint32_t>(store->getNumSlots())) return false;
    return store->setStackInSlot(static_cast<int>(slot), stack);
}

bool Player::onHostMapPins(const void* data, uint64_t size) {
    if (size < 4) return false;
    // Decoded into a local list, so a bad message leaves the current pins as they were.
    std::vector<MapPin> pins;
    size_t used = deserialize(static_cast<const uint8_t*>(data) + 4, size - 4, pins);
    if (used == 0 || used != size - 4) return false;
    if (!withinRecordLimits({}, pins, {})) return false;
    mapPins = std::move(pins);
    return true;
}

bool Player::onHostStomach(const void* data, uint64_t size) {
    if (size < 4) return false;
    const auto* bytes = static_cast<const uint8_t*>(data) + 4;
    std::vector<std::string> foods;
    size_t used = deserialize(bytes, size - 4, foods);
    if (used == 0) return false;
    // The list and its counter, nothing more and nothing less.
    uint32_t counter = 0;
    if (size - 4 - used != 4 || SerialCodec<uint32_t>::decode(bytes + used, 4, counter) != 4) return false;
    if (!withinRecordLimits({}, {}, foods)) return false;
    // Assigned directly, since setStomach would set the counter back to zero and send an update.
    stomach = std::move(foods);
    digestionCounter = counter;
    return true;
}
