/*
 * Holds at most one controller for a player and carries its calls and returns over the network.
 * attach sets a stamp that travels with each call and return, and incoming ones are passed on only
 * if their stamp still matches. Closing on this side tells the other through the player's
 * messenger, while calls and returns go to the peer that the world names.
 */
#include "controllers/ControllerChannel.h"

#include "World/LocalWorld.h"
#include "controllers/Controller.h"
#include "controllers/ControllerRegistry.h"
#include "core/Format.h"
#include "core/Log.h"
#include "entities/Player.h"
#include "net/Messenger.h"

ControllerChannel::ControllerChannel(Player& player, uint8_t id) : id(id), player(player) {}

ControllerChannel::~ControllerChannel() = default;

Controller& ControllerChannel::attach(const std::string& controllerId, uint16_t newStamp) {
    // The old controller goes first, without onDetached.
    controller = controllerRegistry.createController(*this, controllerId);
    if (!controller) crash(formatString("Attempted to attach an invalid controller ID: $+", controllerId));
    stamp = newStamp;
    // The other side receives the same stamp with the controller id, so its messages can be
    // matched to this attachment.
    if (const std::shared_ptr<Messenger>& messenger = player.getMessenger())
        messenger->sendSerial(Protocol::MessageType::AttachController, id, stamp, controllerId);
    return *controller;
}

void ControllerChannel::closeController() {
    if (!controller) return;
    // onDetached needs the controller alive, so it runs before the reset; on a world that is not a
    // LocalWorld it is skipped.
    if (auto* local = dynamic_cast<LocalWorld*>(&player.getWorld())) controller->onDetached(*local);
    controller.reset();
}

void ControllerChannel::detach() {
    closeController();
    if (const std::shared_ptr<Messenger>& messenger = player.getMessenger())
        messenger->sendSerial(Protocol::MessageType::DetachController, id);
}

void ControllerChannel::update() {
    if (!controller) return;
    controller->update();
    // The controller may have been replaced or closed by its own update.
    if (!controller || !player.getWorld().isLocal() || !controller->isCloseRequested()) return;
    closeController();
    if (const std::shared_ptr<Messenger>& messenger = player.getMessenger())
        messenger->sendSerial(Protocol::MessageType::DetachController, id);
}

void ControllerChannel::dispatch(uint8_t index, uint16_t callStamp, uint64_t callId,
                                 std::span<const uint8_t> arguments) {
    // With stamp 5 attached, a late call stamped 4 was meant for an earlier panel and is dropped,
    // as its index could name a different operation here.
    if (!controller || callStamp != stamp) return;
    controller->dispatch(callId, index, arguments.data(), arguments.size());
}

void ControllerChannel::resolve(uint16_t returnStamp, uint64_t callId, std::span<const uint8_t> result) {
    if (!controller || returnStamp != stamp) return;
    controller->resolve(callId, result.data(), result.size());
}

std::shared_ptr<Messenger> ControllerChannel::getPeer() const {
    // Asked afresh each time, so a peer can vanish between hasPeer and the send; remoteCall then
    // sends nothing and the promise stays unresolved.
    return player.getWorld().getPeerMessenger(player);
}

bool ControllerChannel::hasPeer() const {
    return getPeer() != nullptr;
}

void ControllerChannel::remoteCall(uint8_t index, uint64_t callId, const std::vector<uint8_t>& arguments) {
    std::shared_ptr<Messenger> peer = getPeer();
    if (!peer) return;
    std::vector<uint8_t> bytes;
    // Room for the header: 1 byte of id, 1 of index, 2 of stamp and 8 of call id.
    bytes.reserve(12 + arguments.size());
    serializeInto(bytes, id, index, stamp, callId);
    // The arguments are already encoded and go last without a length; they fill the rest of the
    // message.
    bytes.insert(bytes.end(), arguments.begin(), arguments.end());
    peer->sendRaw(Protocol::MessageType::RemoteCall, bytes.data(), bytes.size());
}

void ControllerChannel::remoteReturn(uint64_t callId, const std::vector<uint8_t>& result) {
    std::shared_ptr<Messenger> peer = getPeer();
    if (!peer) return;
    std::vector<uint8_t> bytes;
    // One byte less than a call, because a return carries no operation index and is matched by its
    // call id.
    bytes.reserve(11 + result.size());
    serializeInto(bytes, id, stamp, callId);
    bytes.insert(bytes.end(), result.begin(), result.end());
    peer->sendRaw(Protocol::MessageType::RemoteReturn, bytes.data(), bytes.size());
}

void ControllerChannel::onClosedByClient(uint16_t closedStamp) {
    // A close sent for an earlier panel must not shut the one attached since. No DetachController
    // goes back, as the client has already closed its side.
    if (closedStamp != stamp) return;
    closeController();
}
