#pragma once
// A player's panels on both ends: a host world and, over a server
// connection, a client's remote world whose messages travel through queues
// when pump() runs, or one single-player world where the host's player is
// also the one shown. Server messages are handled as a server's connection
// handles them (handlePlayerMessage), client messages as a remote world does.
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controllers/ControllerChannel.h"
#include "controllers/ControllerRegistry.h"
#include "controllers/InventoryController.h"
#include "entities/EntityRegistry.h"
#include "entities/Player.h"
#include "net/PlayerConnection.h"
#include "support/EntityFixtures.h"
#include "support/NetFixtures.h"
#include "support/PlayerFixtures.h"

namespace testutil {

struct ControllerLink {
    std::deque<NetMessage> toClient, toServer;
    // Everything the host's player sent its client, in order.
    std::vector<NetMessage> hostSent;
    ServerBlockWorld server;
    EntityWorld single;
    std::shared_ptr<Player> host;
    std::unique_ptr<RemoteBlockWorld> client;
    std::shared_ptr<Messenger> hostMessenger;
    bool remote;

    explicit ControllerLink(bool overServer, UserPermissions permissions = {}) : remote(overServer) {
        playerItems();
        controllerRegistry.registerAllControllers();
        entityRegistry.registerAllEntities();
        if (!remote) {
            host = single.addPlayer("alice");
            host->setPermissions(permissions);
            return;
        }
        host = server.addPlayer("alice", permissions);
        std::vector<uint8_t> record;
        host->serializeState(record);
        client = std::make_unique<RemoteBlockWorld>(
            RemoteWorld::ConnectionData{host->getId(), "alice", record},
            [this](Protocol::MessageType type, std::vector<uint8_t> payload) { toServer.push_back({type, payload}); });
        hostMessenger = std::make_shared<Messenger>([this](Protocol::MessageType type, std::vector<uint8_t> payload) {
            hostSent.push_back({type, payload});
            toClient.push_back({type, payload});
        });
        host->setMessenger(hostMessenger);
    }
    ~ControllerLink() {
        if (host) host->setMessenger(nullptr);
    }

    LocalWorld& hostWorld() { return remote ? static_cast<LocalWorld&>(server) : single; }
    // The player the client shows: over a server the remote world's own.
    Player& shown() { return remote ? *client->getOurPlayer() : *host; }
    InventoryController* hostPanel() {
        return dynamic_cast<InventoryController*>(host->getControllerChannel(0)->getController());
    }
    InventoryController* shownPanel() {
        return dynamic_cast<InventoryController*>(shown().getControllerChannel(0)->getController());
    }

    // Delivers every queued message, both ways, until none is left.
    void pump() {
        while (!toClient.empty() || !toServer.empty()) {
            while (!toClient.empty()) {
                NetMessage m = toClient.front();
                toClient.pop_front();
                client->onMessage(m.type, m.payload.data(), uint32_t(m.payload.size()));
            }
            while (!toServer.empty()) {
                NetMessage m = toServer.front();
                toServer.pop_front();
                fromClient(m.type, m.payload);
            }
        }
    }
    // One message as the server's connection hands it to the world.
    void fromClient(Protocol::MessageType type, const std::vector<uint8_t>& payload) {
        if (type == Protocol::MessageType::EntityMessage && payload.size() >= 8) {
            uint64_t id;
            std::memcpy(&id, payload.data(), 8);
            server.deliverPeerEntityMessage(id, payload.data() + 8, payload.size() - 8);
            return;
        }
        handlePlayerMessage(server, host, *hostMessenger, type, payload);
    }
    // A world step of the host's panels, then the traffic it caused.
    void step() {
        for (uint8_t id = 0; id < Player::numControllerChannels; ++id) host->getControllerChannel(id)->update();
        pump();
    }
    // The host's player opens the panel of that id on the machine; the
    // client's copy, once the opening has travelled, as class C.
    template <typename C>
    C& connect(const std::string& id, std::shared_ptr<Machine> machine) {
        host->connectController<InventoryController>(id, std::move(machine));
        pump();
        return dynamic_cast<C&>(*shownPanel());
    }
    // The client asks for the inventory; the host opens it and pushes it.
    InventoryController& openInventory() {
        shown().onOpenInventory();
        pump();
        step();
        return *shownPanel();
    }
    std::vector<NetMessage> takeHostSent() { return std::exchange(hostSent, {}); }
    // How many remote calls, of any operation, the host sent since the last take.
    int takeHostCallCount() {
        int count = 0;
        for (const NetMessage& m : takeHostSent()) count += m.type == Protocol::MessageType::RemoteCall;
        return count;
    }
    // The arguments of the remote calls of that operation the host sent
    // since the last take (every message sent is taken).
    std::vector<std::vector<uint8_t>> takeHostCalls(uint8_t index) {
        std::vector<std::vector<uint8_t>> calls;
        // A call: channel, index, stamp (2 bytes) and call id (8 bytes), then its arguments.
        for (const NetMessage& m : takeHostSent())
            if (m.type == Protocol::MessageType::RemoteCall && m.payload.size() >= 12 && m.payload[1] == index)
                calls.emplace_back(m.payload.begin() + 12, m.payload.end());
        return calls;
    }
};

} // namespace testutil
