/*
 * Moves a logged-in client's messages from its socket to the world. The receiving thread reads
 * frames and touches no world state itself; it wraps each message in a command for
 * serverCommandQueue, which later runs handlePlayerMessage with the world at hand. A shared
 * backlog counter ties the two sides together, raised on queueing and lowered on handling, and
 * ends a connection that gets too far ahead. When the loop ends, the thread logs the reason, lets
 * go of the player and queues the removal as its last command.
 */
#include "net/PlayerConnection.h"

#include <atomic>

#include "controllers/ControllerChannel.h"
#include "controllers/ControllerRegistry.h"
#include "core/ChatColor.h"
#include "core/Format.h"
#include "core/Log.h"
#include "entities/Player.h"
#include "items/StackDecodeReport.h"
#include "net/Frame.h"
#include "net/Messenger.h"
#include "net/NetMessages.h"
#include "net/Server.h"
#include "net/ServerWorld.h"
#include "net/Socket.h"

namespace player_connection_detail {

std::atomic<size_t> runningThreads{0};

// Ties the count to a scope, so that a thread is counted out on whichever path it leaves by, an
// exception included.
struct Counted {
    Counted() { connectionThreadStarted(); }
    ~Counted() { connectionThreadEnded(); }
};

} // namespace player_connection_detail

void connectionThreadStarted() { ++player_connection_detail::runningThreads; }

void connectionThreadEnded() { --player_connection_detail::runningThreads; }

size_t getRunningConnectionThreads() { return player_connection_detail::runningThreads.load(); }

void receivingThread(std::string userName, std::shared_ptr<Player> player) {
    player_connection_detail::Counted counted;
    std::shared_ptr<Messenger> messenger = player->getMessenger();
    uint64_t socket = messenger->getSocket();
    // What this connection has queued for the main thread and it has not yet
    // handled: a client that sends faster than that is given up.
    struct Backlog {
        std::atomic<size_t> messages{0};
        std::atomic<size_t> bytes{0};
    };
    // Shared with the queued commands, since those may run after this thread has returned and
    // still have to lower the counters.
    auto backlog = std::make_shared<Backlog>();
    bool orderly = false, flooded = false;
    Protocol::MessageType type;
    std::vector<uint8_t> payload;
    while (Frame::read(socket, type, payload) == Frame::ReadResult::Ok) {
        // A kicked player's messages go unread, but the connection stays until its end: ending here made
        // the world remove the player, and with it the writes not yet sent, the kick's reason among them.
        // The end comes once the reason is delivered (or the client closes, or the server cuts it).
        if (player->kicked.load()) continue;
        if (type == Protocol::MessageType::Logout) {
            Log::info(formatString("User '$+' logged out.", userName));
            orderly = true;
            break;
        }
        // The new totals include this message. With 1024 messages waiting, the next one makes 1025
        // and ends the connection; that message is counted but not queued. The byte limit works
        // alike: exactly 4194304 bytes still pass.
        size_t messages = backlog->messages.fetch_add(1) + 1;
        size_t bytes = backlog->bytes.fetch_add(payload.size()) + payload.size();
        if (messages > maxQueuedMessages || bytes > maxQueuedBytes) {
            flooded = true;
            break;
        }
        // The payload is copied into the command because the next Frame::read reuses the buffer.
        // The captured player and messenger keep both alive until the command has run.
        serverCommandQueue.add([player, messenger, type, backlog, bytes = payload](ServerWorld& world) {
            // Lowered before the handling, so a message being worked on no longer counts as
            // waiting. The size subtracted is that of the copy, which equals what was added.
            backlog->messages.fetch_sub(1);
            backlog->bytes.fetch_sub(bytes.size());
            handlePlayerMessage(world, player, *messenger, type, bytes);
        });
    }
    if (flooded)
        Log::error(formatString("User '$+' sent more than the server could handle and has been disconnected.", userName));
    // A kicked player's connection ends from our side, which is orderly too.
    else if (!orderly && !player->kicked.load() && messenger->stoppedReading())
        Log::error(formatString("User '$+' did not read for $+ and has been disconnected.", userName,
                                describeSocketWaitLimit()));
    else if (!orderly && !player->kicked.load())
        Log::error(formatString("User '$+' has been disconnected.", userName));
    // Nothing of the world is held once the thread is counted out. The
    // removal is of this connection's player, not of a later one of the name.
    const uint64_t id = player->getId();
    // The id was copied beforehand because the player pointer is emptied here. The player is a
    // parameter and would outlive the local `counted`, so without an explicit reset this thread
    // could still hold it after being counted out.
    messenger.reset();
    player.reset();
    // Carries the name and id instead of the player, so this command does not keep the player
    // alive. After a quick new log-in under the same name the ids differ and nothing is removed.
    serverCommandQueue.add([userName, id](ServerWorld& world) {
        if (std::shared_ptr<Player> current = world.getPlayer(userName); current && current->getId() == id)
            world.removePlayer(userName);
    });
}

// Each case decodes its payload first and answers a bad one with a protocol error where the reader
// reports failure. None of the cases closes the connection; that is left to the receiving thread.
void handlePlayerMessage(ServerWorld& world, const std::shared_ptr<Player>& player, Messenger& messenger,
                         Protocol::MessageType type, const std::vector<uint8_t>& payload) {
    using Type = Protocol::MessageType;
    NetMessages::Bytes bytes(payload);
    switch (type) {
    case Type::KeepAlive: {
        NetMessages::ClientKeepAlive keepAlive = NetMessages::readClientKeepAlive(bytes);
        // The typing flag is optional in the message; when it is absent the player's present state
        // stays as it is.
        if (keepAlive.typing) player->setTyping(*keepAlive.typing);
        NetMessages::KeepAliveStatus status;
        status.timeOfDay = static_cast<uint32_t>(world.getTimeOfDay());
        status.playerNames = world.getPlayerNames();
        status.typingNames = world.getTypingPlayerNames(player->getName());
        status.worldTime = static_cast<int64_t>(world.getWorldTime());
        // The answer goes out for each keep-alive received. The client takes its ping from the
        // arrival of this reply, so handling delays here show up in that figure.
        std::vector<uint8_t> reply = NetMessages::writeKeepAliveStatus(status);
        messenger.sendRaw(Type::KeepAlive, reply.data(), reply.size());
        return;
    }
    case Type::EntityMessage: {
        NetMessages::EntityMessage message;
        if (!NetMessages::readEntityMessage(bytes, message)) {
            messenger.sendProtocolError("EntityMessage too short");
            return;
        }
        // A client speaks for its own player only.
        if (message.id != player->getId()) {
            messenger.sendProtocolError(formatString("EntityMessage for an entity that is not yours: $+", message.id));
            return;
        }
        world.deliverPeerEntityMessage(message.id, message.body.data(), message.body.size());
        return;
    }
    case Type::RemoteCall: {
        NetMessages::RemoteCall call;
        if (!NetMessages::readRemoteCall(bytes, call)) {
            messenger.sendProtocolError("Received a malformed RemoteCall message.");
            return;
        }
        // The channel number comes from the client, so the lookup can fail and has to be tested
        // before use.
        ControllerChannel* channel = player->getControllerChannel(call.channel);
        if (!channel) {
            messenger.sendProtocolError(formatString("RemoteCall: Invalid controller channel ID: $+", int(call.channel)));
            return;
        }
        // A stack in the arguments whose state does not read is the client's doing.
        StackDecodeReport report([&](const std::string& line) { world.onRefusedRequest(*player, line); });
        // Has to run while `report` is in scope, since the lambda given to it holds references to
        // the world and player of this call.
        channel->dispatch(call.operation, call.stamp, call.callId, call.arguments);
        return;
    }
    case Type::RemoteReturn: {
        NetMessages::RemoteReturn ret;
        if (!NetMessages::readRemoteReturn(bytes, ret)) {
            messenger.sendProtocolError("Received a malformed RemoteReturn message.");
            return;
        }
        ControllerChannel* channel = player->getControllerChannel(ret.channel);
        if (!channel) {
            messenger.sendProtocolError(formatString("RemoteReturn: Invalid controller channel ID: $+", int(ret.channel)));
            return;
        }
        // The counterpart of RemoteCall: the stamp and call id from the client go along with the
        // result, for the channel to match against its calls.
        channel->resolve(ret.stamp, ret.callId, ret.result);
        return;
    }
    case Type::GuiClosed: {
        uint16_t stamp;
        if (!NetMessages::readGuiClosed(bytes, stamp)) {
            messenger.sendProtocolError("Received a malformed GuiClosed message.");
            return;
        }
        // The message names no channel; it concerns channel 0, the same one the moderation panel
        // is attached to below.
        player->getControllerChannel(0)->onClosedByClient(stamp);
        return;
    }
    case Type::SetClientPrefs: {
        Protocol::ClientPrefs prefs;
        if (!NetMessages::readClientPrefs(bytes, prefs)) {
            messenger.sendProtocolError("Received a malformed SetClientPrefs message.");
            return;
        }
        // RemoteWorld::onPlayerUpdateBegins sends these when the client's settings differ from
        // what its player holds.
        player->setViewDistancePreferences(prefs.horizontalViewDistance, prefs.verticalViewDistance);
        return;
    }
    case Type::RequestModPanel: {
        // The request has no content to check, so the permissions held on the server decide. A
        // refusal is both reported to the world and told to the player.
        if (!player->hasAnyAdminPerms()) {
            world.onRefusedRequest(*player, formatString("User '$+' asked for the moderation panel without any "
                                                         "admin permissions.",
                                                         player->getName()));
            player->writeChat("You do not have any admin permissions, cannot open moderation panel.", ChatColor::error);
            return;
        }
        // When no such controller is registered, the request ends without an answer.
        if (controllerRegistry.isRegistered("main:ModPanelController"))
            player->getControllerChannel(0)->attach("main:ModPanelController", player->takeStamp());
        return;
    }
    default:
        // Codes meant for the client land here too: a ChunkData message is reported as type '2'.
        // The cast makes the code print as a number.
        messenger.sendProtocolError(formatString("Unrecognised message type: '$+'", int(type)));
    }
}
