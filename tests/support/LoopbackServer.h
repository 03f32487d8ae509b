#pragma once
// A server's connection side on 127.0.0.1 for tests: a listening socket on
// a port the system picks, the server's accepting thread (within limits a
// test may lower), a world of hand-placed blocks
// and a fresh user database in a folder of the test's own. The test's thread
// plays the server's main thread: run() drains the server's queue while a
// client call runs on another thread.
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "controllers/ControllerRegistry.h"
#include "core/Settings.h"
#include "entities/Player.h"
#include "net/ClientLogin.h"
#include "net/ConnectionAcceptor.h"
#include "net/Frame.h"
#include "net/PasswordAuthenticator.h"
#include "net/PlayerConnection.h"
#include "net/Server.h"
#include "net/ServerHandshake.h"
#include "net/Socket.h"
#include "net/UserDB.h"
#include "support/NetFixtures.h"
#include "support/PlayerFixtures.h"
#include "support/TestUtil.h"
#include "support/WorkerPool.h"

namespace testutil {

class LoopbackServer {
public:
    TempDir dir;
    ScopedCwd cwd{dir.path()};
    // Its blocks are placed by hand and it has no files: its background saves write nothing.
    struct HandPlacedWorld : ServerBlockWorld {
        std::vector<std::string> commitFiles(const DataUpdatePlanner::Files&, uint64_t) override { return {}; }
    };
    HandPlacedWorld world;
    uint64_t listening = invalidSocket;
    uint16_t port = 0;

    explicit LoopbackServer(ConnectionAcceptor::Limits limits = ConnectionAcceptor::defaultLimits()) {
        // A server's world hands its saves and chunk loads to the worker pool, as the real server does:
        // a test that runs past the first save round needs the pool running.
        startWorkerPool();
        std::filesystem::create_directories("server");
        userDB.create();
        userDB.setClock(nullptr);
        serverCommandQueue.discardAll();
        playerItems();
        controllerRegistry.registerAllControllers();
        world.addChunks({-32, -32, -32}, {31, 31, 31});
        std::string error;
        listening = openListeningSocket("127.0.0.1", 0, error);
        EXPECT_NE(listening, invalidSocket) << error;
        port = getSocketLocalPort(listening);
        acceptor = std::make_unique<ConnectionAcceptor>(listening, limits);
    }

    ~LoopbackServer() {
        acceptor.reset();
        closeSocket(listening);
        // Every connection ends: the receiving threads see their sockets shut
        // and queue the removals, which run here.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        do {
            shutConnections();
            serverCommandQueue.processAllCommands(world);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } while ((getRunningConnectionThreads() > 0 || !world.getPlayerNames().empty()) &&
                 std::chrono::steady_clock::now() < deadline);
        serverCommandQueue.processAllCommands(world);
        EXPECT_EQ(getRunningConnectionThreads(), 0u);
        setSocketWaitLimit(20000);
        userDB.setClock(nullptr);
    }

    std::string address() const { return "127.0.0.1:" + std::to_string(port); }

    // Runs the client call on a thread of its own while this thread serves
    // the queue, as the server's main loop does; its result. A call still
    // running after a minute fails the test, and the players' connections
    // are shut so that it ends.
    template<typename F>
    auto run(F&& call) {
        auto future = std::async(std::launch::async, std::forward<F>(call));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        bool cut = false;
        while (future.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
            serverCommandQueue.processAllCommands(world);
            if (!cut && std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "The client's call did not end within a minute.";
                shutConnections();
                cut = true;
            }
        }
        serverCommandQueue.processAllCommands(world);
        return future.get();
    }

    // Serves the queue until the condition holds or 20 seconds pass.
    template<typename F>
    bool serveUntil(F&& condition) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            serverCommandQueue.processAllCommands(world);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // An account that may log in at once, an administrator's or a plain one.
    void addUser(const std::string& name, const std::string& password, bool admin = true) {
        bool allow = settings.allowRegisterRequests, autoApprove = settings.autoApproveRegisterRequests;
        settings.allowRegisterRequests = settings.autoApproveRegisterRequests = true;
        UserDB::CreateUserResult created = userDB.createUser(name, password, admin);
        settings.allowRegisterRequests = allow;
        settings.autoApproveRegisterRequests = autoApprove;
        ASSERT_TRUE(created.ok) << created.message;
    }

    std::unique_ptr<ConnectionAcceptor> acceptor;

private:
    // Ends every player's connection: its receiving thread sees the socket shut.
    void shutConnections() {
        for (const std::string& name : world.getPlayerNames())
            if (auto player = world.getPlayer(name))
                if (player->getMessenger()) shutdownSocket(player->getMessenger()->getSocket());
    }
};

// A connection of the test's own to the server, speaking raw bytes.
struct RawClient {
    uint64_t socket = invalidSocket;

    explicit RawClient(const std::string& address) {
        std::string error;
        socket = connectSocket(address, error);
        EXPECT_NE(socket, invalidSocket) << error;
    }
    ~RawClient() { closeSocket(socket); }
    bool write(const std::vector<uint8_t>& bytes) {
        return writeSocket(socket, reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
    }
    template<typename T>
    bool read(T& value) {
        return readSocket(socket, reinterpret_cast<char*>(&value), sizeof value);
    }
    // Ends our direction only: the peer reads the end, we may still read.
    void finishWriting() { ::shutdown(static_cast<int>(socket), SHUT_WR); }
    // True when the peer closed without sending another byte.
    bool closedByPeer() {
        char byte;
        return !readSocket(socket, &byte, 1);
    }
    // Sends one frame as a client does.
    bool sendFrame(Protocol::MessageType type, std::vector<uint8_t> payload) {
        uint8_t typeByte;
        if (!Frame::prepare(type, payload, typeByte)) return false;
        std::vector<uint8_t> frame;
        Frame::append(frame, typeByte, payload.data(), static_cast<uint16_t>(payload.size()));
        return write(frame);
    }
};

// A client logged in to the loopback server under a new account ("pw");
// its socket closes with it.
struct LoggedInClient {
    LoopbackServer& server;
    uint64_t socket = invalidSocket;
    uint64_t playerId = 0;

    LoggedInClient(LoopbackServer& server, const std::string& name, bool admin) : server(server) {
        server.addUser(name, "pw", admin);
        LoginOutcome outcome = server.run([&] {
            PasswordAuthenticator authenticator(name, "pw");
            return connectToServer(server.address(), authenticator);
        });
        EXPECT_EQ(outcome.kind, LoginOutcome::Kind::Connected) << outcome.text;
        socket = outcome.connection.socket;
        playerId = outcome.connection.playerId;
    }
    ~LoggedInClient() { closeSocket(socket); }
    LoggedInClient(const LoggedInClient&) = delete;
    LoggedInClient& operator=(const LoggedInClient&) = delete;
};

// The first connection to `listening` within about five seconds, or invalidSocket.
inline uint64_t acceptWithinSeconds(uint64_t listening) {
    uint64_t accepted = invalidSocket;
    for (int i = 0; i < 5000 && accepted == invalidSocket; ++i) {
        accepted = acceptConnection(listening);
        if (accepted == invalidSocket) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return accepted;
}

inline std::vector<uint8_t> greetingBytes(uint8_t code, Version version = Version::ofThisBuild) {
    Protocol::GreetingHeader greeting(code, version);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&greeting);
    return std::vector<uint8_t>(bytes, bytes + sizeof greeting);
}

} // namespace testutil
