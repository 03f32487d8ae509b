/*
 * Keeps the client's copy of a world that a server runs. A detached reader thread turns frames
 * into tasks, and fastUpdate applies them through onMessage, so world state changes on the
 * updating thread and not on the reader's. In the other direction, update sends keep-alives and
 * the player hooks send our own player's state, typing and view distances. A non-empty fatalError
 * records why the world has to end. Leaving goes through close, which announces the log-out, then
 * isShutdownReady until the reader has finished; the destructor waits for the reader in any case.
 */
#include "net/RemoteWorld.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <shared_mutex>
#include <thread>

#include "World/Chunk.h"
#include "World/WorldGridNode.h"
#include "controllers/ControllerChannel.h"
#include "controllers/ControllerRegistry.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "core/Sound.h"
#include "entities/EntityRegistry.h"
#include "entities/Player.h"
#include "net/Frame.h"
#include "net/NetMessages.h"
#include "net/Socket.h"
#include "platform/Clock.h"
#include "serial/NestedPayload.h"

namespace remote_world_detail {

constexpr uint64_t keepAliveMillis = 1500;
// How long after the last chat activity the player still counts as typing.
constexpr uint64_t typingMillis = 3000;

} // namespace remote_world_detail

// The reader starts only after start has filled the world. It gets the socket and a share of
// `incoming` instead of the world itself, so it holds no pointer to an object that may be
// destroyed.
RemoteWorld::RemoteWorld(const ConnectionData& connection)
    : messenger(std::make_shared<Messenger>(connection.socket)), incoming(std::make_shared<Incoming>()),
      socket(connection.socket) {
    start(connection);
    std::thread(readerMain, socket, incoming).detach();
}

// Sends through the given output and has no reader, so `incoming` stays null. The other methods
// take that null as the sign that there are no tasks to apply and no thread to wait for.
RemoteWorld::RemoteWorld(const ConnectionData& connection, Messenger::Output toServer)
    : messenger(std::make_shared<Messenger>(std::move(toServer))) {
    start(connection);
}

void RemoteWorld::start(const ConnectionData& connection) {
    // One clock reading serves both as the start of the keep-alive interval and as the moment the
    // world time was received. The first keep-alive therefore goes out about 1.5 seconds later.
    lastKeepAlive = platform::steadyMillis();
    weather.init(GeneratorNode(connection.weatherSeed));
    worldTimeBase = connection.worldTime;
    worldTimeReceived = lastKeepAlive;
    ourPlayer = std::make_shared<Player>(*this, "main:player", connection.playerId, connection.playerName);
    const std::vector<uint8_t>& data = connection.playerData;
    // The state has to use up the data exactly; bytes left over count as a failure just as a short
    // read does. The error is only noted, and the rest of the set-up still runs.
    if (ourPlayer->deserializeState(data.data(), data.size()) != data.size())
        fatalError = "Failed to deserialize the player data!";
    // Set after the state is read, so that the name from the connection stands whatever the state
    // contained.
    ourPlayer->setName(connection.playerName);
    entities[connection.playerId] = ourPlayer;
    setTimeOfDay(static_cast<int>(connection.timeOfDay % 86400));
    onBlockTableLoaded(connection.blockTable);
    // The belt views as far as they decode.
    const std::vector<uint8_t>& belts = connection.beltViews;
    uint32_t count = 0;
    // A result of 0 means that not even the count could be read, and the loop is then skipped. If
    // the count says 5 but the data breaks off after 3 entries, those 3 are kept and no error is
    // raised.
    size_t at = deserialize(belts.data(), belts.size(), count);
    for (uint32_t i = 0; at != 0 && i < count; ++i) {
        uint64_t id = 0;
        BeltView view;
        size_t used = deserialize(belts.data() + at, belts.size() - at, id, view);
        if (used == 0) break;
        at += used;
        view.belt.id = id;
        beltViews[id] = view;
    }
}

RemoteWorld::~RemoteWorld() {
    if (incoming) {
        // The reader lets go of the socket before it is closed.
        incoming->stop.store(true);
        // Wakes a reader that is blocked in a read; setting the flag alone would leave it there
        // until the next frame or a time-out.
        shutdownSocket(socket);
        std::unique_lock<std::mutex> guard(incoming->lock);
        // The predicate covers a reader that finished before this wait began, whose notification
        // would otherwise be missed, as well as spurious wake-ups.
        incoming->ended.wait(guard, [this] { return incoming->finished; });
    }
    messenger->disconnect();
    // The entities were created with a reference to this world, so they are let go while its
    // members still exist.
    entities.clear();
    ourPlayer.reset();
}

void RemoteWorld::readerMain(uint64_t socket, std::shared_ptr<Incoming> incoming) {
    Protocol::MessageType type;
    std::vector<uint8_t> payload;
    while (!incoming->stop.load() && Frame::read(socket, type, payload) == Frame::ReadResult::Ok) {
        // Looked at again because the read may have blocked for long: a frame that arrives after
        // the stop is dropped.
        if (incoming->stop.load()) break;
        // The bytes are copied since the next read reuses `payload`.
        incoming->tasks.add([type, bytes = payload](RemoteWorld& world) {
            world.onMessage(type, bytes.data(), static_cast<uint32_t>(bytes.size()));
        });
    }
    // After our log-out the server closing the connection is the normal end.
    const bool loggedOut = incoming->stop.load();
    // Queued behind the messages already read. An error already noted, such as the reason for a
    // kick, is kept over the general notice of a lost connection.
    incoming->tasks.add([loggedOut](RemoteWorld& world) {
        if (loggedOut) Log::info("The server closed the connection after the log-out.");
        else if (world.fatalError.empty()) world.reportFatalError("Server disconnected or timed out.");
    });
    std::lock_guard<std::mutex> guard(incoming->lock);
    // Set after the last task has been queued, so whoever sees it true knows that the reader adds
    // nothing more.
    incoming->finished = true;
    incoming->ended.notify_all();
}

// Meant to be asked repeatedly: it does not block on the reader but applies what has arrived and
// tells whether the thread has ended. Messages can thus still be applied after close has emptied
// `ourPlayer`, which is why onMessage tests that pointer.
bool RemoteWorld::isShutdownReady() {
    if (!incoming) return true;
    // Its last word (the disconnect notice) is applied first.
    incoming->tasks.processQueuedCommands(*this);
    std::lock_guard<std::mutex> guard(incoming->lock);
    return incoming->finished;
}

// The log gets the text joined into one line, while fatalError keeps its line breaks. A later call
// replaces an earlier text.
void RemoteWorld::reportFatalError(const std::string& text) {
    Log::error(Log::joinLines(text));
    fatalError = text;
}

void RemoteWorld::reportLeaving(const std::string& text) {
    Log::info(Log::joinLines(text));
    fatalError = text;
}

void RemoteWorld::requestModPanel() { messenger->sendEmpty(Protocol::MessageType::RequestModPanel); }

void RemoteWorld::sendMessageToEntity(uint64_t id, const void* data, uint64_t size) {
    messenger->sendEntityMessage(id, data, size);
}

void RemoteWorld::forEachPlayer(const std::function<void(Player&)>& function) {
    if (ourPlayer) function(*ourPlayer);
}

void RemoteWorld::onWorldGridNodeCreated(std::shared_ptr<WorldGridNode> node) {
    // A client keeps no grid files.
    node->markLoaded();
}

// Holds the chunk until its data arrives, it is purged or the world closes.
void RemoteWorld::onChunkRequested(std::shared_ptr<Chunk> chunk) { requestedChunks.insert(std::move(chunk)); }

// Runs on from the last value received, one step per 16 milliseconds: 1600 ms after a value of
// 5000 it gives 5100.
uint64_t RemoteWorld::getWorldTime() const {
    return worldTimeBase + (platform::steadyMillis() - worldTimeReceived) / 16;
}

void RemoteWorld::writeDebugStats(std::ostream& out) { out << "Ping: " << ping << "ms\n"; }

bool RemoteWorld::isTypingNow() const {
    // Zero stands for no chat activity. The limit itself is excluded, so 2999 ms after the last
    // activity still counts as typing and 3000 ms does not.
    return chatActivityTime != 0 &&
           static_cast<uint32_t>(platform::steadyMillis()) - chatActivityTime < remote_world_detail::typingMillis;
}

void RemoteWorld::fastUpdate() {
    if (incoming) incoming->tasks.processQueuedCommands(*this);
    // Chunks no longer wanted leave the requested set.
    for (auto it = requestedChunks.begin(); it != requestedChunks.end();)
        it = (*it)->isPurged() ? requestedChunks.erase(it) : std::next(it);
}

void RemoteWorld::update() {
    // One second of the day passes per update, from 86399 back to 0. Drift from the server's clock
    // is put right when a keep-alive answer arrives.
    setTimeOfDay((getTimeOfDay() + 1) % 86400);
    const uint64_t now = platform::steadyMillis();
    if (now - lastKeepAlive > remote_world_detail::keepAliveMillis) {
        // Noted at sending because the answer's ping is measured from this moment.
        lastKeepAlive = now;
        messenger->sendClientKeepAlive(isTypingNow());
    }
    std::vector<std::shared_ptr<Entity>> stepped;
    stepped.reserve(entities.size());
    // Works on a copy of the list, because an entity's update may add or remove entities and upset
    // a loop over the map. The shared pointers also keep each entity alive until its turn is over.
    for (const auto& [id, entity] : entities) stepped.push_back(entity);
    for (const std::shared_ptr<Entity>& entity : stepped) entity->update();
    advanceBeltViews();
    housekeep();
}

void RemoteWorld::close() {
    // Has to come before the log-out is sent: the reader then takes the server closing the
    // connection as the normal end and not as a failure.
    if (incoming) incoming->stop.store(true);
    messenger->sendEmpty(Protocol::MessageType::Logout);
    entities.clear();
    ourPlayer.reset();
    // Chunks still waiting for data are marked as done loading, since the connection is ending,
    // and then released.
    for (const std::shared_ptr<Chunk>& chunk : requestedChunks) chunk->markLoadingComplete();
    requestedChunks.clear();
}

void RemoteWorld::onPlayerUpdateBegins(Player& player) {
    if (&player != ourPlayer.get()) return;
    // The message carries one byte per distance, so a setting of 300 is sent as 255 and a negative
    // one as 0.
    auto viewDistance = [](int setting) { return static_cast<uint8_t>(std::clamp(setting, 0, 255)); };
    const uint8_t horizontal = viewDistance(settings.horizontalViewDistance);
    const uint8_t vertical = viewDistance(settings.verticalViewDistance);
    if (player.getPreferredHorizontal() != horizontal || player.getPreferredVertical() != vertical) {
        // Stored as well as sent, so the comparison above stays quiet until a setting changes
        // again.
        player.setViewDistancePreferences(horizontal, vertical);
        messenger->sendSetClientPrefs(Protocol::ClientPrefs{horizontal, vertical});
    }
    const bool typing = isTypingNow();
    if (typing != player.isTyping()) {
        player.setTyping(typing);
        // Four bytes of message code, as onPlayerMessage reads them, then the flag. It is sent on
        // a change only, so other players need not wait for the next keep-alive.
        uint8_t message[5] = {static_cast<uint8_t>(Player::MessageType::Typing), 0, 0, 0, typing ? uint8_t(1) : uint8_t(0)};
        sendMessageToEntity(player.getId(), message, sizeof message);
    }
}

void RemoteWorld::onPlayerUpdateOver(Player& player) {
    // Our player's state is sent after its update, so the server gets the result of this step.
    // Other players' states come from the server and are not sent back.
    if (&player == ourPlayer.get()) player.sendStateUpdate();
}

// A case that returns has dealt with its message; one that breaks falls through to the fatal error
// at the end. An unreadable message ends the world in some cases and is only logged or ignored in
// others, so keep the two exits apart when changing a case.
void RemoteWorld::onMessage(Protocol::MessageType type, const uint8_t* payload, uint32_t length) {
    using Type = Protocol::MessageType;
    const NetMessages::Bytes bytes(payload, length);
    switch (type) {
    case Type::KeepAlive: {
        NetMessages::KeepAliveStatus status = NetMessages::readKeepAliveStatus(bytes);
        playerNames = std::move(status.playerNames);
        typingPlayers.clear();
        typingPlayers.insert(status.typingNames.begin(), status.typingNames.end());
        const uint64_t now = platform::steadyMillis();
        // A payload under 4 bytes leaves the world time as it was, so that an empty answer does
        // not reset it.
        if (length >= 4) {
            worldTimeBase = static_cast<uint64_t>(status.worldTime);
            worldTimeReceived = now;
        }
        const int64_t difference = int64_t(status.timeOfDay) - getTimeOfDay();
        // Small differences are left alone to keep the time from jumping: at 1000 here, 1010 from
        // the server changes nothing, while 1016 is taken over.
        if (difference > 15 || difference < -15) setTimeOfDay(static_cast<int>(status.timeOfDay % 86400));
        // Counts from the last keep-alive sent until this handling, so the time the answer spent
        // in the task queue is included.
        ping = static_cast<uint32_t>(now - lastKeepAlive);
        ++changeCounter;
        return;
    }
    case Type::VisibleChunkBox: {
        NetMessages::VisibleChunkBox box = NetMessages::readVisibleChunkBox(bytes);
        // ChunkData offsets are relative to this box, so the two kinds of message have to be
        // applied in the order they were sent.
        visibleChunkBox = Box(box.min[0], box.min[1], box.min[2], box.max[0], box.max[1], box.max[2]);
        if (chunkWindow) chunkWindow->setVisibleBox(visibleChunkBox);
        return;
    }
    case Type::ChunkData: {
        NetMessages::ChunkData data;
        if (!NetMessages::readChunkData(bytes, data)) {
            reportFatalError("Received a ChunkData message with insufficient payload.");
            return;
        }
        // Offsets count chunks of 16 blocks from the box's lower corner: with minX at -32, an
        // offset of 3 gives -32 + 48 = 16.
        const Position origin(visibleChunkBox.minX + int(data.offset[0]) * 16,
                              visibleChunkBox.minY + int(data.offset[1]) * 16,
                              visibleChunkBox.minZ + int(data.offset[2]) * 16);
        std::shared_ptr<Chunk> chunk = getChunk(origin);
        // Data for a chunk that nobody holds any longer is dropped without a message.
        if (!chunk || chunk->getHandleCount() == 0 || !chunkWindow) return;
        if (chunk->fromNetworkPayload(data.chunk.data(), data.chunk.size(), *chunkWindow) == 0)
            Log::error("Received a ChunkData message that holds no chunk; it was dropped.");
        // Leaves the requested set even when the data held no chunk; it is not asked for again
        // from here.
        requestedChunks.erase(chunk);
        return;
    }
    case Type::ProtocolError:
        reportFatalError(formatString("Protocol error:\n$+", NetMessages::readText(bytes)));
        return;
    case Type::EntityMessage: {
        NetMessages::EntityMessage message;
        if (!NetMessages::readEntityMessage(bytes, message)) {
            Log::error("EntityMessage too short");
            return;
        }
        deliverEntityMessage(message.id, message.body.data(), message.body.size());
        return;
    }
    case Type::BlockUpdates: {
        const int blockCount = static_cast<int>(getBlockTable().size());
        for (const Protocol::BlockUpdate& u : NetMessages::readBlockUpdates(bytes)) {
            // An id outside our table names no block we could show.
            if (u.block >= static_cast<uint32_t>(blockCount)) continue;
            const Position at(u.x, u.y, u.z);
            // Clearing the low four bits rounds down for negative positions too: x = -1 belongs to
            // the chunk at -16, and its local x below is 15.
            std::shared_ptr<Chunk> chunk = getChunk(Position(u.x & ~15, u.y & ~15, u.z & ~15));
            if (!chunk || !chunk->isReady()) continue;
            // Read before the block changes, so that the chunk is added to the window's list only
            // when its first effect appears and not at each later update.
            const bool hadEffects = chunk->hasBlockEffects();
            const glm::ivec3 local(u.x & 15, u.y & 15, u.z & 15);
            chunk->setBlockAndMeta(local, static_cast<int>(u.block), u.meta);
            chunk->onBlockUpdated(local);
            if (!hadEffects && chunk->hasBlockEffects() && chunkWindow) chunkWindow->addChunkWithEffects(chunk);
        }
        return;
    }
    case Type::CreateEntity: {
        if (length == 0) break;
        uint64_t id = 0;
        std::string typeName;
        NestedPayload state;
        if (deserialize(payload, length, id, typeName, state) == 0) {
            reportFatalError("Failed to deserialize CreateEntity message!");
            return;
        }
        // An unknown type or unusable state gives null, which ends this world: later messages may
        // refer to the missing entity.
        std::shared_ptr<Entity> entity =
            entityRegistry.createEntity(*this, typeName, id, state.bytes.data(), state.bytes.size());
        if (!entity) {
            reportFatalError(formatString("Failed to create entity of type '$+'", typeName));
            return;
        }
        // Our own player stays ours.
        if (ourPlayer && id == ourPlayer->getId()) return;
        // Creates an empty slot for a new id, which is why the old entity is tested before it is
        // told of its removal.
        std::shared_ptr<Entity>& slot = entities[id];
        // A copy the new one replaces leaves as a deleted one does.
        if (slot) slot->onDeletedByHost();
        slot = entity;
        return;
    }
    case Type::DeleteEntity: {
        uint64_t id = 0;
        if (!NetMessages::readDeleteEntity(bytes, id)) break;
        if (ourPlayer && id == ourPlayer->getId()) return;
        auto found = entities.find(id);
        // An id we do not hold is no error; the message is ignored.
        if (found == entities.end()) return;
        // Called while the entity is still listed; erasing may drop the last reference to it.
        found->second->onDeletedByHost();
        entities.erase(found);
        return;
    }
    case Type::Chat: {
        // The first three bytes are the colour, so a valid message has at least one byte of text
        // after them. Length 8 means 5 bytes of text.
        if (length <= 3) break;
        glm::vec3 colour(payload[0] / 255.0f, payload[1] / 255.0f, payload[2] / 255.0f);
        if (ourPlayer)
            ourPlayer->writeChat(std::string(reinterpret_cast<const char*>(payload + 3), length - 3), colour);
        return;
    }
    case Type::PlaySound: {
        NetMessages::PlaySound sound;
        if (!NetMessages::readPlaySound(bytes, sound)) return;
        // Adding a half on each axis moves the sound from the block's corner to its middle: (10,
        // 64, -3) becomes (10.5, 64.5, -2.5).
        Sound::byName(sound.soundName).play(glm::vec3(sound.position) + glm::vec3(0.5f), sound.velocity, 1.0f, 1.0f);
        return;
    }
    case Type::BeltViewUpdated: {
        uint64_t id = 0;
        BeltView view;
        if (!NetMessages::readBeltViewUpdated(bytes, id, view)) return;
        // Taken after decoding to keep it short, and held across both steps below, so that others
        // using this lock do not find the view before its sprite is assigned.
        std::unique_lock<std::shared_mutex> guard(beltViewLock);
        beltViews[id] = view;
        assignBeltViewSprite(id);
        return;
    }
    case Type::BeltViewRemoved: {
        uint64_t id = 0;
        if (!NetMessages::readBeltViewRemoved(bytes, id)) return;
        std::unique_lock<std::shared_mutex> guard(beltViewLock);
        // Runs under the exclusive lock taken just above, because it changes the shared views.
        eraseBeltView(id);
        return;
    }
    case Type::KickedFromServer:
        // The server's decision (a kick, a ban, its shutdown), not a fault of this client.
        reportLeaving(formatString("You've been kicked from the server:\n$+", NetMessages::readText(bytes)));
        return;
    case Type::AttachController: {
        NetMessages::AttachController attach;
        if (!NetMessages::readAttachController(bytes, attach)) {
            reportFatalError("Received a malformed AttachController message.");
            return;
        }
        // Null stands both for a channel number the player lacks and for a player already released
        // by close.
        ControllerChannel* channel = ourPlayer ? ourPlayer->getControllerChannel(attach.channel) : nullptr;
        if (!channel) {
            reportFatalError(formatString("AttachController: Invalid controller channel ID: $+", int(attach.channel)));
            return;
        }
        // Ours to refuse: a server naming no controller we know ends this
        // world, not the program.
        if (!controllerRegistry.isRegistered(attach.controllerId)) {
            reportFatalError(formatString("Attempted to attach an invalid controller ID: $+", attach.controllerId));
            return;
        }
        channel->attach(attach.controllerId, attach.stamp);
        return;
    }
    case Type::RemoteCall: {
        NetMessages::RemoteCall call;
        if (!NetMessages::readRemoteCall(bytes, call)) {
            reportFatalError("Received a malformed RemoteCall message.");
            return;
        }
        ControllerChannel* channel = ourPlayer ? ourPlayer->getControllerChannel(call.channel) : nullptr;
        if (!channel) {
            reportFatalError(formatString("RemoteCall: Invalid controller channel ID: $+", int(call.channel)));
            return;
        }
        // Unlike on the server, no report of unreadable stacks is set up around this call.
        channel->dispatch(call.operation, call.stamp, call.callId, call.arguments);
        return;
    }
    case Type::RemoteReturn: {
        NetMessages::RemoteReturn ret;
        if (!NetMessages::readRemoteReturn(bytes, ret)) {
            reportFatalError("Received a malformed RemoteReturn message.");
            return;
        }
        ControllerChannel* channel = ourPlayer ? ourPlayer->getControllerChannel(ret.channel) : nullptr;
        if (!channel) {
            reportFatalError(formatString("RemoteReturn: Invalid controller channel ID: $+", int(ret.channel)));
            return;
        }
        // Hands the server's answer to the channel, with the stamp and call id that tell which
        // call it belongs to.
        channel->resolve(ret.stamp, ret.callId, ret.result);
        return;
    }
    case Type::DetachController: {
        uint8_t channelId = 0;
        if (!NetMessages::readDetachController(bytes, channelId)) {
            reportFatalError("Received a malformed DetachController message.");
            return;
        }
        ControllerChannel* channel = ourPlayer ? ourPlayer->getControllerChannel(channelId) : nullptr;
        if (!channel) {
            reportFatalError(formatString("DetachController: Invalid controller channel ID: $+", int(channelId)));
            return;
        }
        channel->detach();
        return;
    }
    default: break;
    }
    // Reached by unknown codes and by the cases that break, such as a chat message without text;
    // their known type number is then shown as unsupported.
    reportFatalError(formatString("Received unsupported message type: $+", int(type)));
}

void RemoteWorld::onPlayerMessage(Player& player, const void* data, uint64_t size) {
    // Too short to hold the code, so there is nothing to choose a case by.
    if (size < 4) return;
    uint32_t code;
    // Copied out because the data need not be aligned for a 32-bit read.
    std::memcpy(&code, data, 4);
    bool ours = &player == ourPlayer.get();
    switch (static_cast<Player::MessageType>(code)) {
    case Player::MessageType::StateUpdate: player.onHostStateUpdate(data, size, ours); return;
    case Player::MessageType::SlotUpdate: player.onHostSlotUpdate(data, size); return;
    case Player::MessageType::MapPins: player.onHostMapPins(data, size); return;
    case Player::MessageType::Stomach: player.onHostStomach(data, size); return;
    case Player::MessageType::Typing: {
        // Our own typing state is set in onPlayerUpdateBegins, so an echo of it is ignored. For
        // others the flag is the fifth byte.
        if (ours || size < 5) return;
        if (static_cast<const uint8_t*>(data)[4] != 0)
            typingPlayers.insert(player.getName());
        else
            typingPlayers.erase(player.getName());
        // The set changed here is replaced as a whole by the next keep-alive answer, which also
        // raises this counter.
        ++changeCounter;
        return;
    }
    default: return;
    }
}
