#pragma once
// A client's remote world logged in to a loopback server over a real
// socket, as the player "alice". The test's thread is both the server's
// main thread and the client's world thread.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "controllers/ControllerChannel.h"
#include "controllers/InventoryController.h"
#include "core/ChatColor.h"
#include "entities/EntityRegistry.h"
#include "entities/Player.h"
#include "net/ClientLogin.h"
#include "net/Messenger.h"
#include "net/PasswordAuthenticator.h"
#include "net/RemoteWorld.h"
#include "support/LoopbackServer.h"
#include "support/PlayerFixtures.h"

namespace testutil {

struct SocketLink {
    LoopbackServer server;
    std::shared_ptr<RemoteWorld> client;
    std::shared_ptr<Player> host;
    int marks = 0;

    SocketLink() {
        playerItems();
        entityRegistry.registerAllEntities();
        server.addUser("alice", "pw", false);
        LoginOutcome outcome = server.run([&] {
            PasswordAuthenticator authenticator("alice", "pw");
            return connectToServer(server.address(), authenticator);
        });
        EXPECT_EQ(outcome.kind, LoginOutcome::Kind::Connected) << outcome.text;
        client = std::make_shared<RemoteWorld>(outcome.connection);
        host = server.world.getPlayer("alice");
    }
    ~SocketLink() {
        client->beginClosing();
        client->close();
        // The server ends the connection once it has the log-out.
        pumpUntil([&] { return client->isShutdownReady(); });
        host.reset();
        client.reset();
    }
    SocketLink(const SocketLink&) = delete;
    SocketLink& operator=(const SocketLink&) = delete;

    Player& shown() { return *client->getOurPlayer(); }
    InventoryController* hostPanel() {
        return dynamic_cast<InventoryController*>(host->getControllerChannel(0)->getController());
    }
    InventoryController* shownPanel() {
        return dynamic_cast<InventoryController*>(shown().getControllerChannel(0)->getController());
    }
    // Serves the client's messages and applies the server's until the
    // condition holds or 20 seconds pass; true when it held.
    bool pumpUntil(const std::function<bool()>& condition) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            serverCommandQueue.processAllCommands(server.world);
            client->fastUpdate();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // A step of the host's panels; true once everything the host sent
    // until then has been applied by the client: a chat line sent after it
    // arrived.
    bool step() {
        for (uint8_t id = 0; id < Player::numControllerChannels; ++id) host->getControllerChannel(id)->update();
        const std::string mark = "mark " + std::to_string(++marks);
        host->getMessenger()->sendChat(mark, ChatColor::plain);
        return pumpUntil([&] {
            const auto& log = shown().getChatLog();
            return !log.empty() && log.back().text == mark;
        });
    }
};

} // namespace testutil
