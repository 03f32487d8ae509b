#pragma once
// The world as a client connected to a server sees it: it simulates nothing
// with authority. The server's frames arrive on a reader thread of its own
// and are applied on the world's thread, in arrival order, at the next
// fastUpdate; our player's own movement is predicted here, sent every step,
// and the server's corrections are taken over.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "World/World.h"
#include "core/CommandQueue.h"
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

    // On the connection's socket: the messenger's sender thread and our
    // reader thread start.
    explicit RemoteWorld(const ConnectionData& connection);
    // Without a connection: toServer receives every message this world sends.
    RemoteWorld(const ConnectionData& connection, Messenger::Output toServer);
    // Ends the connection; waits for the reader thread to let go of it.
    ~RemoteWorld() override;

    std::shared_ptr<Player> getOurPlayer() const { return ourPlayer; }
    const std::shared_ptr<Messenger>& getMessenger() const { return messenger; }
    // Asks the server for the moderation panel (message 20).
    void requestModPanel();
    // One message from the server, on the world's thread.
    void onMessage(Protocol::MessageType type, const uint8_t* payload, uint32_t length);
    // Bumped whenever the player list or the typing set may have changed.
    uint64_t getChangeCounter() const { return changeCounter; }
    // The connected players of the last status.
    const std::vector<std::string>& getPlayerNames() const { return playerNames; }
    // Milliseconds from the last keep-alive to the status that answered it.
    uint32_t getPing() const { return ping; }
    const Box& getVisibleChunkBox() const { return visibleChunkBox; }

    // Applies the server's messages that arrived.
    void fastUpdate() override;
    // The clock, keep-alives, every entity, belt views, purging.
    void update() override;
    // Log-out to the server; entities and our player go, nothing waits for
    // chunk data any more.
    void close() override;
    // Once the reader thread has ended.
    bool isShutdownReady() override;
    bool isLocal() const override { return false; }
    void sendMessageToEntity(uint64_t id, const void* data, uint64_t size) override;
    void onPlayerUpdateBegins(Player& player) override;
    void onPlayerUpdateOver(Player& player) override;
    void onPlayerMessage(Player& player, const void* data, uint64_t size) override;
    // Our connection to the server, for every player.
    std::shared_ptr<Messenger> getPeerMessenger(Player&) override { return messenger; }
    void forEachPlayer(const std::function<void(Player&)>& function) override;
    uint64_t getWorldTime() const override;
    void onChunkRequested(std::shared_ptr<Chunk> chunk) override;
    bool canPurgeChunk(Chunk&) override { return true; }
    void onWorldGridNodeCreated(std::shared_ptr<WorldGridNode> node) override;
    void writeDebugStats(std::ostream& out) override;

private:
    // What the reader thread shares with the world: it may outlive neither.
    struct Incoming {
        CommandQueue<RemoteWorld> tasks;
        std::atomic<bool> stop{false};
        std::mutex lock;
        std::condition_variable ended;
        bool finished = false;
    };
    static void readerMain(uint64_t socket, std::shared_ptr<Incoming> incoming);

    // The text as the world's fatal-error text, which makes its screen leave
    // it, and as one log line: at error level for a fault, at info level for
    // the server sending the player away.
    void reportFatalError(const std::string& text);
    void reportLeaving(const std::string& text);
    void start(const ConnectionData& connection);
    bool isTypingNow() const;

    std::shared_ptr<Messenger> messenger;
    std::shared_ptr<Player> ourPlayer;
    std::shared_ptr<Incoming> incoming;
    uint64_t socket = ~uint64_t(0);
    uint64_t changeCounter = 0;
    Box visibleChunkBox{0, 0, 0, 0, 0, 0};
    uint64_t lastKeepAlive = 0;
    uint32_t ping = 0;
    uint64_t worldTimeBase = 0;
    uint64_t worldTimeReceived = 0;
    std::vector<std::string> playerNames;
    std::set<std::shared_ptr<Chunk>> requestedChunks;
};
