// A logged-in client's messages reaching the server over a real connection:
// the keep-alive status, entity messages that speak only for the sender's
// own player, protocol errors for malformed and unknown messages, and
// connections that go silent or stop reading being ended and freed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>

#include "controllers/ControllerChannel.h"
#include "controllers/InventoryController.h"
#include "net/ClientLogin.h"
#include "net/NetMessages.h"
#include "net/PasswordAuthenticator.h"
#include "net/RefusalLog.h"
#include "support/LogCapture.h"
#include "support/LoopbackServer.h"

namespace player_connection_test {

using testutil::LoopbackServer;
using Bytes = std::vector<uint8_t>;
using Type = Protocol::MessageType;

// A logged-in client reading frames as a remote world does.
struct Client : testutil::LoggedInClient {
    Client(LoopbackServer& server, const std::string& name, bool admin = true) : LoggedInClient(server, name, admin) {}

    bool send(Type type, const Bytes& payload) {
        uint8_t typeByte;
        Bytes body = payload;
        Frame::prepare(type, body, typeByte);
        Bytes frame;
        Frame::append(frame, typeByte, body.data(), static_cast<uint16_t>(body.size()));
        return writeSocket(socket, reinterpret_cast<const char*>(frame.data()), uint32_t(frame.size()));
    }
    // The next frame of the type, skipping others, while the server runs.
    Bytes next(Type wanted) {
        return server.run([&] {
            Protocol::MessageType type;
            Bytes payload;
            while (Frame::read(socket, type, payload) == Frame::ReadResult::Ok)
                if (type == wanted) return payload;
            return Bytes{0xEE};
        });
    }
    std::string protocolErrorAfter(Type type, const Bytes& payload) {
        send(type, payload);
        Bytes reply = next(Type::ProtocolError);
        return std::string(reply.begin(), reply.end());
    }
};

// The kick's reason read was "Go away", the server ended the connection after it, and once the client
// closed too, the player was gone.
void expectKickedAndGone(LoopbackServer& server, Client& client, const std::string& name, const Bytes& reason) {
    EXPECT_EQ(std::string(reason.begin(), reason.end()), "Go away");
    char byte;
    EXPECT_FALSE(readSocket(client.socket, &byte, 1));
    closeSocket(client.socket);
    client.socket = invalidSocket;
    ASSERT_TRUE(server.serveUntil([&] { return server.world.getPlayer(name) == nullptr; }));
}

Bytes entityPayload(uint64_t id, const Bytes& body) {
    Bytes out(8);
    std::memcpy(out.data(), &id, 8);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes selectSlot(uint32_t slot) {
    Player::SetSelectedSlotMessage message;
    message.slot = slot;
    Bytes out(sizeof message);
    std::memcpy(out.data(), &message, sizeof message);
    return out;
}

TEST(PlayerConnectionTest, KeepAliveAnswersWithTheStatus) {
    LoopbackServer server;
    Client alice(server, "alice");
    Client bob(server, "bob");
    server.world.getPlayer("alice")->setTyping(true);
    ASSERT_TRUE(bob.send(Type::KeepAlive, {1}));
    NetMessages::KeepAliveStatus status = NetMessages::readKeepAliveStatus(bob.next(Type::KeepAlive));
    auto names = status.playerNames;
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"alice", "bob"}));
    EXPECT_EQ(status.typingNames, std::vector<std::string>{"alice"});
    EXPECT_TRUE(server.world.getPlayer("bob")->isTyping());
    // An empty keep-alive leaves the flag; alice does not see herself typing.
    ASSERT_TRUE(alice.send(Type::KeepAlive, {}));
    status = NetMessages::readKeepAliveStatus(alice.next(Type::KeepAlive));
    EXPECT_EQ(status.typingNames, std::vector<std::string>{"bob"});
    EXPECT_TRUE(server.world.getPlayer("alice")->isTyping());
}

TEST(PlayerConnectionTest, EntityMessagesSpeakOnlyForTheSendersOwnPlayer) {
    LoopbackServer server;
    Client alice(server, "alice");
    Client bob(server, "bob");
    auto bobPlayer = server.world.getPlayer("bob");
    auto alicePlayer = server.world.getPlayer("alice");
    EXPECT_EQ(alice.protocolErrorAfter(Type::EntityMessage, entityPayload(bob.playerId, selectSlot(4))),
              "EntityMessage for an entity that is not yours: " + std::to_string(bob.playerId));
    EXPECT_EQ(bobPlayer->getSelectedSlot(), 0);
    EXPECT_EQ(alice.protocolErrorAfter(Type::EntityMessage, Bytes(7, 0)), "EntityMessage too short");
    // Her own player takes it.
    ASSERT_TRUE(alice.send(Type::EntityMessage, entityPayload(alice.playerId, selectSlot(4))));
    ASSERT_TRUE(server.serveUntil([&] { return alicePlayer->getSelectedSlot() == 4; }));
    EXPECT_EQ(bobPlayer->getSelectedSlot(), 0);
}

TEST(PlayerConnectionTest, MalformedAndUnknownMessagesDrawProtocolErrors) {
    LoopbackServer server;
    Client alice(server, "alice", false);
    struct Case {
        Type type;
        Bytes payload;
        std::string error;
    } cases[] = {
        {Type::VisibleChunkBox, {}, "Unrecognised message type: '1'"},
        {Type::Chat, {1, 2, 3, 4}, "Unrecognised message type: '9'"},
        {static_cast<Type>(127), {}, "Unrecognised message type: '127'"},
        {Type::GuiClosed, {}, "Received a malformed GuiClosed message."},
        {Type::GuiClosed, {1}, "Received a malformed GuiClosed message."},
        {Type::GuiClosed, {1, 2, 3}, "Received a malformed GuiClosed message."},
        {Type::SetClientPrefs, {4}, "Received a malformed SetClientPrefs message."},
        {Type::RemoteCall, Bytes(11, 0), "Received a malformed RemoteCall message."},
        {Type::RemoteCall, Bytes{8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "RemoteCall: Invalid controller channel ID: 8"},
        {Type::RemoteReturn, Bytes(10, 0), "Received a malformed RemoteReturn message."},
        {Type::RemoteReturn, Bytes{200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "RemoteReturn: Invalid controller channel ID: 200"},
    };
    for (const Case& c : cases) EXPECT_EQ(alice.protocolErrorAfter(c.type, c.payload), c.error);
    // Well-formed ones are taken, and the connection is still there.
    ASSERT_TRUE(alice.send(Type::SetClientPrefs, {4, 2}));
    ASSERT_TRUE(alice.send(Type::GuiClosed, {0, 0}));
    ASSERT_TRUE(alice.send(Type::RequestModPanel, {}));
    Bytes chat = alice.next(Type::Chat);
    ASSERT_GE(chat.size(), 3u);
    EXPECT_EQ(std::string(chat.begin() + 3, chat.end()),
              "You do not have any admin permissions, cannot open moderation panel.");
    EXPECT_NE(server.world.getPlayer("alice"), nullptr);
}

TEST(PlayerConnectionTest, LogoutAndBrokenConnectionsRemoveThePlayer) {
    testutil::LogCapture log;
    LoopbackServer server;
    {
        Client alice(server, "alice");
        ASSERT_TRUE(alice.send(Type::Logout, {}));
        ASSERT_TRUE(server.serveUntil([&] { return server.world.getPlayerNames().empty(); }));
    }
    {
        Client bob(server, "bob");
        Bytes corrupt = {0x80 | 0, 3, 0, 1, 2, 3};
        ASSERT_TRUE(writeSocket(bob.socket, reinterpret_cast<const char*>(corrupt.data()), uint32_t(corrupt.size())));
        ASSERT_TRUE(server.serveUntil([&] { return server.world.getPlayerNames().empty(); }));
    }
    EXPECT_EQ(log.with("User 'alice' logged out.").size(), 1u);
    EXPECT_TRUE(log.with("User 'alice' has been disconnected.").empty());
    EXPECT_EQ(log.with("User 'bob' has been disconnected.").size(), 1u);
}

TEST(PlayerConnectionTest, SilentConnectionsTimeOutAndFreeTheirThreads) {
    LoopbackServer server;
    setSocketWaitLimit(300);
    // A handshake that never sends its greeting.
    testutil::RawClient silent(server.address());
    ASSERT_TRUE(server.serveUntil([&] { return getRunningConnectionThreads() > 0; }));
    // A player that never sends again after one keep-alive (a half-open
    // connection); the server's next wait is the short one.
    setSocketWaitLimit(20000);
    Client quiet(server, "quiet");
    setSocketWaitLimit(300);
    ASSERT_TRUE(quiet.send(Type::KeepAlive, {}));
    ASSERT_NE(server.world.getPlayer("quiet"), nullptr);
    ASSERT_TRUE(server.serveUntil([&] { return server.world.getPlayerNames().empty(); }));
    ASSERT_TRUE(server.serveUntil([&] { return getRunningConnectionThreads() == 0; }));
    EXPECT_TRUE(silent.closedByPeer());
}

TEST(PlayerConnectionTest, AClientThatStopsReadingIsDisconnectedThoughItKeepsSending) {
    LoopbackServer server;
    Client slow(server, "slow");
    auto player = server.world.getPlayer("slow");
    ASSERT_NE(player, nullptr);
    std::shared_ptr<Messenger> messenger = player->getMessenger();
    setSocketWaitLimit(300);
    // The client sends keep-alives and never reads; the server has a lot to say.
    std::atomic<bool> sending{true};
    std::thread keepAlive([&] {
        Bytes frame = {0, 1, 0, 0};
        for (int i = 0; i < 4000 && sending.load(); ++i) {
            if (!writeSocket(slow.socket, reinterpret_cast<const char*>(frame.data()), 4)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    // Text that does not compress, so that the socket's buffers fill.
    std::string line(60000, ' ');
    uint32_t seed = 12345;
    for (char& c : line) c = static_cast<char>('a' + (seed = seed * 1103515245 + 12345) % 26);
    bool removed = server.serveUntil([&] {
        if (server.world.getPlayer("slow")) player->getMessenger()->sendChat(line, glm::vec3(1.0f));
        return server.world.getPlayerNames().empty();
    });
    sending.store(false);
    keepAlive.join();
    EXPECT_TRUE(removed);
    EXPECT_FALSE(messenger->isConnected());
    EXPECT_TRUE(server.serveUntil([&] { return getRunningConnectionThreads() == 0; }));
}

// A client that sends faster than the main thread takes its messages is cut
// off instead of filling the server's queue; the others stay.
TEST(PlayerConnectionTest, AClientThatFloodsTheQueueIsDisconnectedWithALogLine) {
    testutil::LogCapture log;
    LoopbackServer server;
    Client honest(server, "honest");
    Client flood(server, "flood");
    // Nothing is taken from the queue while the flood arrives.
    Bytes frames;
    for (size_t i = 0; i < maxQueuedMessages + 100; ++i) frames.insert(frames.end(), {0, 0, 0});
    ASSERT_TRUE(writeSocket(flood.socket, reinterpret_cast<const char*>(frames.data()), uint32_t(frames.size())));
    // Its receiving thread gives up on its own, the queue still full.
    const std::string line = "User 'flood' sent more than the server could handle and has been disconnected.";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (log.with(line).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(log.with(line).size(), 1u);
    ASSERT_TRUE(server.serveUntil([&] { return server.world.getPlayer("flood") == nullptr; }));
    EXPECT_NE(server.world.getPlayer("honest"), nullptr);
    ASSERT_TRUE(honest.send(Type::KeepAlive, {}));
    EXPECT_NE(honest.next(Type::KeepAlive), Bytes{0xEE});
}

// Requests the server refuses, sent without end (the moderation panel
// without an administrator permission, a cheat stack without GiveSelfItems,
// one whose stack's state does not read, an operation that runs on the
// client): the log keeps the first lines of
// each player's refusals, and once they pass their rate the connection is
// cut with a line that says so; the others stay.
TEST(PlayerConnectionTest, AClientThatKeepsSendingRefusedRequestsIsCutAndTheLogKeepsItsStart) {
    const struct {
        const char* name;
        std::vector<const char*> logged;
        // The frame's type and payload, given the host's inventory panel.
        std::function<std::pair<Type, Bytes>(InventoryController&)> request;
    } kinds[] = {
        {"moderation panel", {"asked for the moderation panel without any admin permissions"},
         [](InventoryController&) { return std::make_pair(Type::RequestModPanel, Bytes{}); }},
        {"cheat stack", {"attempted to obtain a cheat stack without the GiveSelfItems permission"},
         [](InventoryController& panel) {
             Bytes call{0, panel.cheatTakeOp.getIndex()};
             serializeInto(call, panel.getChannel().getStamp(), uint64_t(7));
             return std::make_pair(Type::RemoteCall, call);
         }},
        {"cheat stack whose state does not read",
         {"attempted to obtain a cheat stack without the GiveSelfItems permission",
          "Dropped a stack of 'main:battery': its state could not be read."},
         [](InventoryController& panel) {
             Bytes call{0, panel.cheatTakeOp.getIndex()};
             serializeInto(call, panel.getChannel().getStamp(), uint64_t(7));
             // The kind's name, the count less one, a state of no bytes.
             const std::string kind = "main:battery";
             call.insert(call.end(), kind.begin(), kind.end());
             call.insert(call.end(), {0, 0, 0, 0, 0, 0});
             return std::make_pair(Type::RemoteCall, call);
         }},
        {"operation of the client", {"RunsOn policy violation!"},
         [](InventoryController& panel) {
             Bytes call{0, panel.resizeCopyOp.getIndex()};
             serializeInto(call, panel.getChannel().getStamp(), uint64_t(7));
             return std::make_pair(Type::RemoteCall, call);
         }},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        testutil::LogCapture log;
        LoopbackServer server;
        Client honest(server, "honest");
        Client plain(server, "plain", false);
        std::shared_ptr<Player> host = server.world.getPlayer("plain");
        ASSERT_NE(host, nullptr);
        // The inventory opens as the client's key opens it.
        ASSERT_TRUE(plain.send(Type::EntityMessage, entityPayload(plain.playerId, {4, 0, 0, 0})));
        ASSERT_TRUE(server.serveUntil([&] { return host->getControllerChannel(0)->getController() != nullptr; }));
        auto* panel = dynamic_cast<InventoryController*>(host->getControllerChannel(0)->getController());
        ASSERT_NE(panel, nullptr);
        const auto [type, payload] = kind.request(*panel);
        constexpr size_t flood = 400;
        for (size_t i = 0; i < flood; ++i) ASSERT_TRUE(plain.send(type, payload)) << i;
        Bytes reason = plain.next(Type::KickedFromServer);
        EXPECT_EQ(std::string(reason.begin(), reason.end()), "You sent too many requests that the server refused.");
        closeSocket(plain.socket);
        plain.socket = invalidSocket;
        ASSERT_TRUE(server.serveUntil([&] { return server.world.getPlayer("plain") == nullptr; }));
        size_t logged = 0;
        for (const char* text : kind.logged) {
            EXPECT_FALSE(log.with(text).empty()) << text;
            logged += log.with(text).size();
        }
        EXPECT_EQ(logged, RefusalLog::firstLines);
        EXPECT_EQ(log.with("User 'plain' kept sending requests the server refused and has been disconnected.").size(),
                  1u);
        ASSERT_TRUE(honest.send(Type::KeepAlive, {}));
        EXPECT_NE(honest.next(Type::KeepAlive), Bytes{0xEE});
    }
}

// A kicked player reads why, the connection ends from the server's side,
// and the others are told; the log says he was kicked, with no error.
TEST(PlayerConnectionTest, AKickedPlayerReadsTheReasonAndLeaves) {
    testutil::LogCapture log;
    LoopbackServer server;
    Client alice(server, "alice");
    Client bob(server, "bob");
    EXPECT_FALSE(server.world.kick("nobody", "Go away"));
    ASSERT_TRUE(server.world.kick("bob", "Go away"));
    Bytes reason = bob.next(Type::KickedFromServer);
    expectKickedAndGone(server, bob, "bob", reason);
    // After bob's arrival and before his leaving.
    std::vector<std::string> lines;
    for (int i = 0; i < 3; ++i) {
        Bytes chat = alice.next(Type::Chat);
        ASSERT_GE(chat.size(), 3u);
        lines.emplace_back(chat.begin() + 3, chat.end());
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"'bob' joined the game.", "Player 'bob' was kicked from the game.",
                                               "'bob' left the game."}));
    EXPECT_TRUE(log.with("User 'bob' has been disconnected.").empty());
    const std::vector<std::string> logged = log.lines();
    EXPECT_EQ(std::count(logged.begin(), logged.end(), "[INFO] User 'bob' was kicked: Go away"), 1)
        << ::testing::PrintToString(logged);
    EXPECT_TRUE(log.with("'nobody'").empty());
    auto isError = [](const std::string& line) { return line.starts_with("[ERROR]"); };
    EXPECT_EQ(std::count_if(logged.begin(), logged.end(), isError), 0) << ::testing::PrintToString(logged);
}

// A ban of a player online sends him away as a kick does, and says so in
// the log; a ban of a user offline kicks nobody.
TEST(PlayerConnectionTest, ABannedPlayerLeavesWithALogLine) {
    testutil::LogCapture log;
    LoopbackServer server;
    server.addUser("offline", "pw", false);
    Client carol(server, "carol", false);
    EXPECT_EQ(server.world.ban("offline"), "");
    EXPECT_EQ(server.world.ban("carol"), "");
    Bytes reason = carol.next(Type::KickedFromServer);
    EXPECT_EQ(std::string(reason.begin(), reason.end()), "You've been banned.");
    ASSERT_TRUE(server.serveUntil([&] { return server.world.getPlayer("carol") == nullptr; }));
    const std::vector<std::string> logged = log.lines();
    EXPECT_EQ(std::count(logged.begin(), logged.end(), "[INFO] User 'carol' was banned and kicked."), 1)
        << ::testing::PrintToString(logged);
    EXPECT_TRUE(log.with("'offline' was").empty()) << ::testing::PrintToString(logged);
    EXPECT_TRUE(log.with("User 'carol' has been disconnected.").empty());
}

// The reason comes behind what was queued for the player before, all of it, even when the player goes on
// sending while that is still on its way: the player's messages after the kick must not end the
// connection before the reason is out.
TEST(PlayerConnectionTest, AKickedPlayerStillSendingReadsEverythingQueuedAndTheReason) {
    LoopbackServer server;
    Client bob(server, "bob");
    // More than the connection holds while bob reads nothing: the server's writes wait on him.
    const std::shared_ptr<Messenger> messenger = server.world.getPlayer("bob")->getMessenger();
    ASSERT_TRUE(messenger);
    Bytes filler(60000);
    uint32_t state = 1;
    for (uint8_t& byte : filler) byte = static_cast<uint8_t>((state = state * 1664525u + 1013904223u) >> 24);
    constexpr int fillers = 200;
    for (int i = 0; i < fillers; ++i) messenger->sendRaw(Type::ProtocolError, filler.data(), filler.size());
    ASSERT_TRUE(server.world.kick("bob", "Go away"));
    ASSERT_TRUE(bob.send(Type::KeepAlive, {}));
    // Time for the server to take the keep-alive in, as it would at once on a loaded machine.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    int fillersRead = 0;
    Bytes reason = server.run([&] {
        Protocol::MessageType type;
        Bytes payload;
        while (Frame::read(bob.socket, type, payload) == Frame::ReadResult::Ok) {
            if (type == Type::ProtocolError && payload == filler) ++fillersRead;
            if (type == Type::KickedFromServer) return payload;
        }
        return Bytes{0xEE};
    });
    EXPECT_EQ(fillersRead, fillers);
    expectKickedAndGone(server, bob, "bob", reason);
}

} // namespace player_connection_test
