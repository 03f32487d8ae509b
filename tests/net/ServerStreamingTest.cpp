// Two players on the real server at the default view distances (16 and 16):
// the first holds its whole view; the second logs in while the spawn is
// loaded, out and in again, teleports into the first one's area and back.
// Neither is ever dropped for what the server queued, and each session
// ends with every chunk of its view. And players behind slow links: one
// that reads slowly stays on, one that stops reading is given up.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "World/Chunk.h"
#include "core/Settings.h"
#include "net/Protocol.h"
#include "net/ClientLogin.h"
#include "net/PasswordAuthenticator.h"
#include "net/Socket.h"
#include "support/ServerProcess.h"
#include "support/ThrottlingProxy.h"

namespace server_streaming_test {

using testutil::HeadlessClient;
using testutil::pumpUntil;
using testutil::ServerProcess;

// A fresh set-up's world and administrator alice, open registrations, and
// the server's default view distances.
struct Folder : testutil::ServerFolderBase {
    Folder() {
        // The survival world of a fresh set-up, on a seed whose spawn is
        // varied enough that its loaded chunks far outweigh the pending limit.
        testutil::ProcessResult init = testutil::runProgramWithInput("kelmorvane-server", {"--init"}, path,
                                                                     "13425123594164554762\nalice\nsecret\nsecret\n");
        EXPECT_EQ(init.exitCode, 0) << init.out;
        writeSettings();
    }
};

// Whether the client holds every chunk of the box the server announced,
// received (the client's chunks wait as loading until their data comes).
size_t missingChunks(HeadlessClient& client) {
    const BoundingBox<cint<int>> box = client.world->getVisibleChunkBox();
    if (box.getVolume() == 0) return 1;
    size_t missing = 0;
    for (cint<int> z = box.minZ; z != box.maxZ; z += 16)
        for (cint<int> y = box.minY; y != box.maxY; y += 16)
            for (cint<int> x = box.minX; x != box.maxX; x += 16) {
                std::shared_ptr<Chunk> chunk = client.world->getChunk({x, y, z});
                if (!chunk || chunk->isLoading()) ++missing;
            }
    return missing;
}

bool whole(HeadlessClient& client) { return missingChunks(client) == 0; }

size_t chatLines(const Player& player, const std::string& text) {
    size_t count = 0;
    for (const Player::ChatEntry& entry : player.getChatLog())
        if (entry.text.find(text) != std::string::npos) ++count;
    return count;
}

// Steps both until the condition holds, neither losing its connection.
::testing::AssertionResult playUntil(HeadlessClient& a, HeadlessClient& b, const std::function<bool()>& condition,
                                     int seconds, const char* what) {
    const bool held = pumpUntil(
        {&a, &b}, [&] { return condition() || !a.world->getFatalError().empty() || !b.world->getFatalError().empty(); },
        seconds);
    for (HeadlessClient* client : {&a, &b})
        if (!client->world->getFatalError().empty())
            return ::testing::AssertionFailure() << what << ": " << client->player->getName() << ": "
                                                 << client->world->getFatalError();
    if (!held)
        return ::testing::AssertionFailure() << what << ": missing " << missingChunks(a) << " and " << missingChunks(b);
    return ::testing::AssertionSuccess();
}

// Plays for the given time, both staying connected.
::testing::AssertionResult playFor(HeadlessClient& a, HeadlessClient& b, int seconds, const char* what) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    return playUntil(a, b, [&] { return std::chrono::steady_clock::now() >= end; }, seconds + 5, what);
}

TEST(ServerStreamingTest, ASecondPlayerLogsInAgainAndAgainBesideTheFirstAndGetsHisWholeView) {
    testutil::ClientView view(16, 16);
    testutil::ClientCatalogue catalogue;
    Folder folder;
    ServerProcess server(folder.path);
    ASSERT_TRUE(server.waitForLog("World initialization complete.")) << server.log();
    ASSERT_TRUE(registerOnServer(folder.address(), "bob", "pw").accepted);

    HeadlessClient alice(folder.address(), "alice", "secret");
    ASSERT_TRUE(alice.connected()) << alice.outcome.text;
    ASSERT_TRUE(pumpUntil({&alice}, [&] { return whole(alice); }, 240))
        << "alice misses " << missingChunks(alice) << " chunks";

    for (int session = 1; session <= 3; ++session) {
        SCOPED_TRACE("session " + std::to_string(session));
        HeadlessClient bob(folder.address(), "bob", "pw");
        ASSERT_TRUE(bob.connected()) << bob.outcome.text;
        ASSERT_TRUE(playFor(alice, bob, 20, "playing"));
        ASSERT_TRUE(playUntil(alice, bob, [&] { return whole(alice) && whole(bob); }, 60, "views complete"));
        if (session < 3) continue;

        // Far away and back into alice's loaded area, where his whole view
        // is there to send at once: both views complete each time.
        alice.player->sendChat("/grant bob Teleport");
        ASSERT_TRUE(
            playUntil(alice, bob, [&] { return chatLines(*alice.player, "Permission granted.") > 0; }, 30, "granted"));
        const fixed3 home = bob.player->getPosition();
        for (const std::string& to : {std::string("/tp 2000 0 2"),
                                      "/tp " + std::to_string(int(double(home.x))) + " " +
                                          std::to_string(int(double(home.y))) + " " +
                                          std::to_string(int(double(home.z)) + 1)}) {
            SCOPED_TRACE(to);
            const size_t before = chatLines(*bob.player, "Teleported to");
            bob.player->sendChat(to);
            ASSERT_TRUE(playUntil(
                alice, bob, [&] { return chatLines(*bob.player, "Teleported to") > before; }, 30, "teleported"));
            ASSERT_TRUE(playFor(alice, bob, 2, "arriving"));
            ASSERT_TRUE(playUntil(alice, bob, [&] { return whole(alice) && whole(bob); }, 120,
                                  "views complete after the teleport"));
        }
    }
    EXPECT_EQ(server.log().find("waited to be sent"), std::string::npos) << server.log();
    EXPECT_EQ(server.stop(), 0);
}

// Alice's link takes in 30 KB a second, far less than her view of megabytes:
// she stays on and keeps receiving. Bob's takes in his first bytes and then
// nothing, although his client keeps sending: the server gives him up and
// says why.
TEST(ServerStreamingTest, ASlowReaderStaysOnAndOneThatStopsReadingIsDroppedWithTheReason) {
    testutil::ClientView view(16, 16);
    testutil::ClientCatalogue catalogue;
    Folder folder;
    ServerProcess server(folder.path);
    ASSERT_TRUE(server.waitForLog("World initialization complete.")) << server.log();
    ASSERT_TRUE(registerOnServer(folder.address(), "bob", "pw").accepted);

    testutil::ThrottlingProxy slow(folder.port, 30 * 1024);
    testutil::ThrottlingProxy stopping(folder.port, 1 << 20);
    PasswordAuthenticator bobLogin("bob", "pw");
    LoginOutcome bob = connectToServer(stopping.address(), bobLogin);
    ASSERT_EQ(bob.kind, LoginOutcome::Kind::Connected) << bob.text;
    stopping.setRate(0);
    HeadlessClient alice(slow.address(), "alice", "secret");
    ASSERT_TRUE(alice.connected()) << alice.outcome.text;

    // Ninety seconds, the received bytes looked at every fifteen; bob's
    // client sends its keep-alive every second, as a client does.
    const std::string dropped = "User 'bob' did not read for 20 s and has been disconnected.";
    const uint8_t keepAlive[] = {uint8_t(Protocol::MessageType::KeepAlive), 1, 0, 0};
    bool bobSending = true;
    size_t before = slow.delivered();
    for (int stretch = 0; stretch < 6; ++stretch) {
        SCOPED_TRACE("stretch " + std::to_string(stretch));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        auto nextKeepAlive = std::chrono::steady_clock::now();
        ASSERT_TRUE(pumpUntil(
            {&alice},
            [&] {
                if (bobSending && std::chrono::steady_clock::now() >= nextKeepAlive) {
                    bobSending = writeSocket(bob.connection.socket, reinterpret_cast<const char*>(keepAlive),
                                             sizeof keepAlive);
                    nextKeepAlive += std::chrono::seconds(1);
                }
                return std::chrono::steady_clock::now() >= end || !alice.world->getFatalError().empty();
            },
            20));
        ASSERT_EQ(alice.world->getFatalError(), "");
        const size_t now = slow.delivered();
        EXPECT_GT(now - before, 15u * 10 * 1024) << "alice's link passed too little";
        before = now;
    }
    EXPECT_NE(server.log().find(dropped), std::string::npos) << server.log();
    EXPECT_EQ(server.log().find("User 'alice' has been"), std::string::npos) << server.log();
    EXPECT_EQ(server.log().find("User 'alice' did not"), std::string::npos) << server.log();
    closeSocket(bob.connection.socket);
    EXPECT_EQ(server.stop(), 0);
}

} // namespace server_streaming_test
