// A player's movement as the real server program takes it from a client over
// a real socket: the administrator in noclip sinks 100 blocks through solid
// ground and back up, stays connected, stays where he stopped, and is
// hardly ever resynced; a player without noclip whose client moves him the
// same way is held at the surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "net/ClientLogin.h"
#include "support/EntityFixtures.h"
#include "support/PlayerFixtures.h"
#include "support/ServerFolder.h"
#include "support/ServerProcess.h"

namespace server_world_movement_test {

using testutil::HeadlessClient;
using testutil::pumpUntil;
using testutil::ServerProcess;
using Flag = Player::ControlFlag;
using State = Player::StateUpdateMessage;

// A client's world that counts the states of our player the server sends
// under Resync.
class CountingWorld : public RemoteWorld {
public:
    using RemoteWorld::RemoteWorld;
    void onPlayerMessage(Player& player, const void* data, uint64_t size) override {
        if (&player == getOurPlayer().get() && size == sizeof(State)) {
            State state;
            std::memcpy(&state, data, sizeof state);
            if (state.type == uint32_t(Player::MessageType::StateUpdate) && (state.flags & (1u << 7)))
                ++resyncs;
        }
        RemoteWorld::onPlayerMessage(player, data, size);
    }
    size_t resyncs = 0;
};

HeadlessClient::WorldMaker counting() {
    return [](const RemoteWorld::ConnectionData& connection) { return std::make_shared<CountingWorld>(connection); };
}

bool chatHas(const Player& player, const std::string& text) {
    for (const Player::ChatEntry& entry : player.getChatLog())
        if (entry.text == text) return true;
    return false;
}

// Where the server holds the player: what it gives him at his next log-in.
fixed3 heldByServer(const std::string& address, const std::string& name, const std::string& password) {
    HeadlessClient again(address, name, password);
    EXPECT_TRUE(again.connected()) << again.outcome.text;
    return again.connected() ? again.player->getPosition() : testutil::at(0, 0, 0);
}

TEST(ServerWorldMovementTest, ANoclipPlayerSinksThroughTheGroundAndAPlayerWithoutIsHeldAtTheSurface) {
    testutil::ClientCatalogue catalogue;
    testutil::ServerFolder folder;
    testutil::ClientView view(2, 2);
    ServerProcess server(folder.path);
    ASSERT_TRUE(server.waitForLog("World initialization complete.")) << server.log();
    ASSERT_TRUE(registerOnServer(folder.address(), "bob", "pw").accepted);

    const struct {
        const char* name;
        const char* password;
        // Whether the server gave him noclip; without it his client moves
        // him as noclip would all the same.
        bool noclip;
    } cases[] = {{"alice", "secret", true}, {"bob", "pw", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixed3 stopped = testutil::at(0, 0, 0);
        {
            HeadlessClient client(folder.address(), c.name, c.password, counting());
            ASSERT_TRUE(client.connected()) << client.outcome.text;
            Player& us = *client.player;
            auto& world = static_cast<CountingWorld&>(*client.world);
            auto fine = [&] { return world.getFatalError().empty(); };
            ASSERT_TRUE(pumpUntil({&client}, [&] { return (us.areChunksLoaded() && us.isOnGround()) || !fine(); }, 120))
                << world.getFatalError();
            ASSERT_TRUE(fine()) << world.getFatalError();
            const fixed3 start = us.getPosition();
            ASSERT_NEAR(double(start.z), 0.0, 0.05);
            if (c.noclip) {
                us.sendChat("/grant alice Noclip");
                ASSERT_TRUE(pumpUntil({&client}, [&] { return chatHas(us, "Permission granted."); }));
                us.sendChat("/noclip on");
                ASSERT_TRUE(pumpUntil({&client}, [&] { return chatHas(us, "Noclip mode ENABLED.") && us.getNoclip(); }));
            }
            // One frame: the server's messages, then the due steps, in noclip
            // whatever the server said.
            auto frame = [&] {
                client.world->fastUpdate();
                if (!c.noclip) PlayerTestAccess::noclip(us) = true;
                client.pump();
            };
            auto frameUntil = [&](const std::function<bool()>& condition, int seconds) {
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
                while (!condition() && fine() && std::chrono::steady_clock::now() < end) {
                    frame();
                    std::this_thread::sleep_for(std::chrono::milliseconds(4));
                }
                return condition();
            };
            auto playFor = [&](int seconds) {
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
                frameUntil([&] { return std::chrono::steady_clock::now() >= end; }, seconds + 1);
            };
            world.resyncs = 0;
            Player::ControlFlags down;
            down += Flag::Crouch;
            us.setControlFlags(down);
            double lowest = double(start.z);
            const bool sank = frameUntil(
                [&] {
                    lowest = std::min(lowest, double(us.getPosition().z));
                    return lowest <= -100.0;
                },
                c.noclip ? 120 : 10);
            us.setControlFlags({});
            playFor(2);
            ASSERT_TRUE(fine()) << world.getFatalError();
            EXPECT_EQ(sank, c.noclip) << "the lowest point was " << lowest;
            if (c.noclip) {
                // Where he stopped, and no further: the server follows his client.
                stopped = us.getPosition();
                EXPECT_LE(double(stopped.z), -100.0);
                EXPECT_GT(double(stopped.z), -102.0);
                playFor(2);
                EXPECT_EQ(us.getPosition(), stopped);
                EXPECT_LE(world.resyncs, 3u);
                // And back up through the ground.
                Player::ControlFlags up;
                up += Flag::Jump;
                us.setControlFlags(up);
                EXPECT_TRUE(frameUntil([&] { return us.getPosition().z > fixed(5); }, 120))
                    << "he rose to " << double(us.getPosition().z);
                us.setControlFlags({});
                playFor(1);
                stopped = us.getPosition();
                EXPECT_LE(world.resyncs, 3u);
            } else {
                // Every move into the ground is taken back: he stays at it.
                EXPECT_GT(lowest, -10.0);
                us.setControlFlags({});
                stopped = start;
            }
            ASSERT_TRUE(fine()) << world.getFatalError();
        }
        ASSERT_TRUE(server.waitForLog(std::string("User '") + c.name + "' logged out.", 30)) << server.log();
        const fixed3 held = heldByServer(folder.address(), c.name, c.password);
        EXPECT_NEAR(double(held.x), double(stopped.x), 0.01);
        EXPECT_NEAR(double(held.y), double(stopped.y), 0.01);
        EXPECT_NEAR(double(held.z), double(stopped.z), 0.01);
    }
    const std::string log = server.log();
    EXPECT_EQ(log.find("could handle"), std::string::npos) << log;
    EXPECT_EQ(log.find("has been disconnected"), std::string::npos) << log;
    EXPECT_EQ(server.stop(), 0);
}

} // namespace server_world_movement_test
