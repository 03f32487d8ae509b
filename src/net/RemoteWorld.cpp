#include "net/RemoteWorld.h"

#include <cstring>

#include "World/WorldGridNode.h"
#include "controllers/ControllerChannel.h"
#include "controllers/ControllerRegistry.h"
#include "core/Format.h"
#include "core/Log.h"
#include "entities/EntityRegistry.h"
#include "entities/Player.h"
#include "net/NetMessages.h"
#include "serial/NestedPayload.h"

RemoteWorld::RemoteWorld(const ConnectionData& connection, Messenger::Output toServer)
    : messenger(std::make_shared<Messenger>(std::move(toServer))) {
    ourPlayer = std::make_shared<Player>(*this, "main:player", connection.playerId, connection.playerName);
    const std::vector<uint8_t>& data = connection.playerData;
    if (ourPlayer->deserializeState(data.data(), data.size()) != data.size())
        fatalError = "Failed to deserialize the player data!";
    entities[connection.playerId] = ourPlayer;
}

RemoteWorld::~RemoteWorld() = default;

void RemoteWorld::reportFatalError(const std::string& text) {
    Log::error(text);
    if (fatalError.empty()) fatalError = text;
}

void RemoteWorld::requestModPanel() {
    messenger->sendEmpty(Protocol::MessageType::RequestModPanel);
}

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

void RemoteWorld::onMessage(Protocol::MessageType type, const uint8_t* payload, uint32_t length) {
    using Type = Protocol::MessageType;
    switch (type) {
    case Type::EntityMessage: {
        if (length < 8) {
            Log::error("EntityMessage too short");
            return;
        }
        uint64_t id;
        std::memcpy(&id, payload, 8);
        deliverEntityMessage(id, payload + 8, length - 8);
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
        std::shared_ptr<Entity> entity =
            entityRegistry.createEntity(*this, typeName, id, state.bytes.data(), state.bytes.size());
        if (!entity) {
            reportFatalError(formatString("Failed to create entity of type '$+'", typeName));
            return;
        }
        entities[id] = entity;
        return;
    }
    case Type::Chat: {
        if (length <= 3) break;
        glm::vec3 colour(payload[0] / 255.0f, payload[1] / 255.0f, payload[2] / 255.0f);
        ourPlayer->writeChat(std::string(reinterpret_cast<const char*>(payload + 3), length - 3), colour);
        return;
    }
    case Type::AttachController: {
        uint8_t channelId = 0;
        uint16_t stamp = 0;
        std::string controllerId;
        if (deserialize(payload, length, channelId, stamp, controllerId) == 0) break;
        ControllerChannel* channel = ourPlayer->getControllerChannel(channelId);
        if (!channel) {
            reportFatalError(formatString("AttachController: Invalid controller channel ID: $+", int(channelId)));
            return;
        }
        // Ours to refuse: a server naming no controller we know ends this
        // world, not the program.
        if (!controllerRegistry.isRegistered(controllerId)) {
            reportFatalError(formatString("Attempted to attach an invalid controller ID: $+", controllerId));
            return;
        }
        channel->attach(controllerId, stamp);
        return;
    }
    case Type::RemoteCall: {
        NetMessages::RemoteCall call;
        if (!NetMessages::readRemoteCall(NetMessages::Bytes(payload, length), call)) break;
        ControllerChannel* channel = ourPlayer->getControllerChannel(call.channel);
        if (!channel) {
            reportFatalError(formatString("RemoteCall: Invalid controller channel ID: $+", int(call.channel)));
            return;
        }
        channel->dispatch(call.operation, call.stamp, call.callId, call.arguments);
        return;
    }
    case Type::RemoteReturn: {
        NetMessages::RemoteReturn ret;
        if (!NetMessages::readRemoteReturn(NetMessages::Bytes(payload, length), ret)) break;
        ControllerChannel* channel = ourPlayer->getControllerChannel(ret.channel);
        if (!channel) {
            reportFatalError(formatString("RemoteReturn: Invalid controller channel ID: $+", int(ret.channel)));
            return;
        }
        channel->resolve(ret.stamp, ret.callId, ret.result);
        return;
    }
    case Type::DetachController: {
        if (length < 1) break;
        ControllerChannel* channel = ourPlayer->getControllerChannel(payload[0]);
        if (!channel) {
            reportFatalError(formatString("DetachController: Invalid controller channel ID: $+", int(payload[0])));
            return;
        }
        channel->detach();
        return;
    }
    default: break;
    }
    reportFatalError(formatString("Received unsupported message type: $+", int(type)));
}

void RemoteWorld::onPlayerMessage(Player& player, const void* data, uint64_t size) {
    if (size < 4) return;
    uint32_t code;
    std::memcpy(&code, data, 4);
    bool ours = &player == ourPlayer.get();
    switch (static_cast<Player::MessageType>(code)) {
    case Player::MessageType::StateUpdate: player.onHostStateUpdate(data, size, ours); return;
    case Player::MessageType::SlotUpdate: player.onHostSlotUpdate(data, size); return;
    case Player::MessageType::MapPins: player.onHostMapPins(data, size); return;
    case Player::MessageType::Stomach: player.onHostStomach(data, size); return;
    case Player::MessageType::Typing: {
        if (ours || size < 5) return;
        if (static_cast<const uint8_t*>(data)[4] != 0)
            typingPlayers.insert(player.getName());
        else
            typingPlayers.erase(player.getName());
        ++changeCounter;
        return;
    }
    default: return;
    }
}
