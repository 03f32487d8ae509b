#pragma once
// The world as a client connected to a server sees it: it simulates nothing
// with authority. Messages from the server change it; our player's own
// movement is predicted here and the server's corrections are taken over.
// Here it carries entity messages, chat and the panels' attach and detach;
// chunks, blocks and the rest of the traffic come with the connection.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "World/World.h"
#include "net/Messenger.h"

class Player;

class RemoteWorld : public World {
public:
    // What the login gave: our player's entity id, name and record, and the
    // connection with the rest of the login reply.
    struct ConnectionData {
        uint64_t playerId = 0;
        std::string playerName;
        std::vector<uint8_t> playerData;
        uint64_t socket = ~uint64_t(0);
        // Block names in id order.
        std::vector<std::string> blockTable{};
        uint32_t timeOfDay = 0;
        // The belt-view table's bytes: a u32 count, then each id and view.
        std::vector<uint8_t> beltViews{};
        uint64_t weatherSeed = 0;
        uint64_t worldTime = 0;
    };

    // toServer receives every message this world sends.
    RemoteWorld(const ConnectionData& connection, Messenger::Output toServer);
    ~RemoteWorld() override;

    std::shared_ptr<Player> getOurPlayer() const { return ourPlayer; }
    const std::shared_ptr<Messenger>& getMessenger() const { return messenger; }
    // Asks the server for the moderation panel (message 20).
    void requestModPanel();
    // One message from the server, on the world's thread.
    void onMessage(Protocol::MessageType type, const uint8_t* payload, uint32_t length);
    // Bumped whenever the player list or the typing set may have changed.
    uint64_t getChangeCounter() const { return changeCounter; }

    bool isLocal() const override { return false; }
    void sendMessageToEntity(uint64_t id, const void* data, uint64_t size) override;
    void onPlayerMessage(Player& player, const void* data, uint64_t size) override;
    // Our connection to the server, for every player.
    std::shared_ptr<Messenger> getPeerMessenger(Player&) override { return messenger; }
    void forEachPlayer(const std::function<void(Player&)>& function) override;
    uint64_t getWorldTime() const override { return 0; }
    void onChunkRequested(std::shared_ptr<Chunk>) override {}
    bool canPurgeChunk(Chunk&) override { return true; }
    void onWorldGridNodeCreated(std::shared_ptr<WorldGridNode> node) override;

private:
    void reportFatalError(const std::string& text);

    std::shared_ptr<Messenger> messenger;
    std::shared_ptr<Player> ourPlayer;
    uint64_t changeCounter = 0;
};
