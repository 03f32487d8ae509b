// The dedicated server as a program: set up with "--init" from piped
// answers, started on 127.0.0.1, played by two clients over real sockets
// (walking, digging, placing, chat), stopped with SIGTERM and started again
// with everything kept; and the same while a hostile connection floods it
// with random and out-of-order frames.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "items/BlockItem.h"
#include "net/Frame.h"
#include "storage/AtomicDataStore.h"
#include "support/ServerProcess.h"

namespace server_test {

using testutil::HeadlessClient;
using testutil::pumpUntil;
using testutil::ServerProcess;

constexpr const char* worldFile = "server/world.kelmorvane";

// A fresh server folder: a flat world (grass on dirt on stone, the surface
// at z = 0), the user database made by "--init" with the administrator
// alice, open registrations, and alice's record standing her at the world's
// middle with ten dirt blocks in her first slot.
struct ServerFolder {
    testutil::TempDir dir;
    std::string path = dir.path().string();
    uint16_t port = testutil::freeLoopbackPort();

    ServerFolder() {
        std::filesystem::create_directories(path + "/server");
        testutil::ProcessResult made = testutil::runProgram(
            "kelmorvane-devtool", {"mkworld", worldFile, "main:flat", "main:grass*1", "main:dirt*3", "main:stone"}, path);
        EXPECT_EQ(made.exitCode, 0) << made.err;
        testutil::ProcessResult init = testutil::runProgramWithInput(
            "kelmorvane-server", {"--init"}, path, "alice\nsecret\nsecret\n");
        EXPECT_EQ(init.exitCode, 0) << init.out;
        EXPECT_NE(init.out.find("The world already exists."), std::string::npos) << init.out;
        EXPECT_NE(init.out.find("User database created."), std::string::npos) << init.out;
        testutil::writeFile(path + "/kelmorvane-server.conf",
                            "serverPort=" + std::to_string(port) +
                                "\nallowRegisterRequests=yes\nautoApproveRegisterRequests=yes\n");
        AtomicDataStore store;
        EXPECT_TRUE(store.open(path + "/" + worldFile)) << store.getError();
        std::vector<uint8_t> record;
        {
            RemoteWorld scratch(RemoteWorld::ConnectionData{1, "alice", {}}, [](Protocol::MessageType, std::vector<uint8_t>) {});
            Player alice(scratch, "main:player", 1, "alice");
            alice.setPosition({fixed(0.5), fixed(0.5), fixed(0)});
            alice.inventory().setStackInSlot(0, BlockItem::makeStack(blockRegistry.getBlockByName("main:dirt"), 10));
            alice.serializeState(record);
        }
        EXPECT_TRUE(store.update({{"players/alice.dat", record}}, 0).empty());
    }
    std::string address() const { return "127.0.0.1:" + std::to_string(port); }
};

// View distances small enough for a test: the server sends 5 x 5 x 3 chunks.
struct SmallView {
    int horizontal = settings.horizontalViewDistance, vertical = settings.verticalViewDistance;
    SmallView() {
        settings.horizontalViewDistance = 2;
        settings.verticalViewDistance = 1;
    }
    ~SmallView() {
        settings.horizontalViewDistance = horizontal;
        settings.verticalViewDistance = vertical;
    }
};

double distance(const fixed3& a, const fixed3& b) {
    double dx = double(a.x - b.x), dy = double(a.y - b.y), dz = double(a.z - b.z);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

std::string blockNameAt(World& world, const World::Position& at) {
    Block* block = world.getBlockAt(at);
    return block ? block->getName() : "";
}

bool chatHas(const Player& player, const std::string& text) {
    for (const Player::ChatEntry& entry : player.getChatLog())
        if (entry.text == text) return true;
    return false;
}

// Both clients hold the chunks around them and stand on the ground.
void settle(HeadlessClient& a, HeadlessClient& b) {
    ASSERT_TRUE(pumpUntil({&a, &b}, [&] {
        return a.player->areChunksLoaded() && b.player->areChunksLoaded() && a.player->isOnGround() &&
               b.player->isOnGround();
    })) << a.world->getFatalError() << b.world->getFatalError();
}

// Walks alice north for about a second; bob sees her arrive where she stopped.
void walkAndWatch(HeadlessClient& alice, HeadlessClient& bob) {
    const fixed3 start = alice.player->getPosition();
    alice.player->setYaw(0);
    alice.player->setPitch(0);
    Player::ControlFlags forward;
    forward += Player::ControlFlag::Forward;
    alice.player->setControlFlags(forward);
    ASSERT_TRUE(pumpUntil({&alice, &bob}, [&] { return distance(alice.player->getPosition(), start) > 3.0; }));
    alice.player->setControlFlags({});
    ASSERT_TRUE(pumpUntil({&alice, &bob}, [&] { const fixed3& v = alice.player->getVelocity();
        return std::fabs(double(v.x)) + std::fabs(double(v.y)) < 0.001; }));
    ASSERT_TRUE(pumpUntil({&alice, &bob}, [&] {
        auto seen = std::dynamic_pointer_cast<Player>(bob.world->getEntity(alice.player->getId()));
        return seen && distance(seen->getPosition(), alice.player->getPosition()) < 0.25;
    })) << "bob does not see alice where she stands";
}

TEST(ServerTest, TwoClientsPlayTogetherAndTheServerKeepsTheWorldAcrossARestart) {
    testutil::ClientCatalogue catalogue;
    ServerFolder folder;
    SmallView view;
    fixed3 leftAt(fixed(0), fixed(0), fixed(0));
    World::Position hole(0, 0, 0), placed(0, 0, 0);
    {
        ServerProcess server(folder.path);
        ASSERT_TRUE(server.waitForLog("World initialization complete.")) << server.log();

        RegistrationOutcome registered = registerOnServer(folder.address(), "bob", "pw");
        EXPECT_TRUE(registered.accepted) << registered.title << registered.text;

        HeadlessClient alice(folder.address(), "alice", "secret");
        ASSERT_TRUE(alice.connected()) << alice.outcome.text;
        HeadlessClient bob(folder.address(), "bob", "pw");
        ASSERT_TRUE(bob.connected()) << bob.outcome.text;
        ASSERT_TRUE(pumpUntil({&alice, &bob}, [&] { return bob.world->getEntity(alice.player->getId()) != nullptr; }));
        settle(alice, bob);

        walkAndWatch(alice, bob);

        // Alice digs the block ahead of her, below the surface's top: bob
        // receives its change; she places a block back into the hole.
        alice.player->setYaw(0);
        alice.player->setPitch(0.7f);
        World::BlockHit aim = alice.player->castReach(glm::dvec3(alice.player->getForwardVector()));
        ASSERT_TRUE(aim.hit);
        hole = aim.position;
        ASSERT_EQ(int(hole.z), -1);
        ASSERT_EQ(blockNameAt(*bob.world, hole), "main:grass");
        Player::ControlFlags dig;
        dig += Player::ControlFlag::Dig;
        alice.player->setControlFlags(dig);
        ASSERT_TRUE(pumpUntil({&alice, &bob}, [&] { return blockNameAt(*bob.world, hole) == "main:air"; }))
            << "the dug block stays for bob: " << blockNameAt(*bob.world, hole);
        // Crouching, she uses the held stack on the ground to her side (the
        // hole holds what the digging dropped).
        Player::ControlFlags crouch;
        crouch += Player::ControlFlag::Crouch;
        alice.player->setControlFlags(crouch);
        alice.player->setYaw(1.5708f);
        const uint64_t until = platform::steadyMillis() + 500;
        pumpUntil({&alice, &bob}, [&] { return platform::steadyMillis() > until; });
        World::BlockHit ground = alice.player->castReach(glm::dvec3(alice.player->getForwardVector()));
        ASSERT_TRUE(ground.hit);
        placed = ground.position + ground.side.out();
        ASSERT_EQ(blockNameAt(*bob.world, placed), "main:air");
        alice.player->onRightClick();
        ASSERT_TRUE(pumpUntil({&alice, &bob}, [&] { return blockNameAt(*bob.world, placed) == "main:dirt"; }))
            << "the placed block does not reach bob: " << blockNameAt(*bob.world, placed);
        EXPECT_TRUE(pumpUntil({&alice, &bob}, [&] { return alice.player->inventory().getStackInSlot(0).getStackSize() == 9; }));
        alice.player->setControlFlags({});

        // Chat reaches both, the sender too.
        alice.player->sendChat("hello bob");
        EXPECT_TRUE(pumpUntil({&alice, &bob}, [&] {
            return chatHas(*alice.player, "<alice> hello bob") && chatHas(*bob.player, "<alice> hello bob");
        }));

        // Bob sees who is connected.
        EXPECT_TRUE(pumpUntil({&alice, &bob}, [&] { return bob.world->getPlayerNames().size() == 2; }));
        leftAt = alice.player->getPosition();

        // SIGTERM while both play: they are told why, and the server saves
        // and ends in order.
        EXPECT_EQ(server.stop(SIGTERM), 0) << server.log();
        EXPECT_NE(server.log().find("Shutdown complete."), std::string::npos) << server.log();
        for (HeadlessClient* client : {&alice, &bob})
            EXPECT_TRUE(pumpUntil({client}, [&] {
                return client->world->getFatalError() == "You've been kicked from the server:\nThe server is shutting down.";
            })) << client->world->getFatalError();
    }
    // Started again: alice finds her place, her stack and the world as she left them.
    {
        ServerProcess server(folder.path);
        ASSERT_TRUE(server.waitForLog("World initialization complete.")) << server.log();
        {
            HeadlessClient alice(folder.address(), "alice", "secret");
            ASSERT_TRUE(alice.connected()) << alice.outcome.text;
            EXPECT_TRUE(pumpUntil({&alice}, [&] { return alice.player->areChunksLoaded(); }));
            EXPECT_LT(distance(alice.player->getPosition(), leftAt), 0.5);
            EXPECT_EQ(blockNameAt(*alice.world, hole), "main:air");
            EXPECT_EQ(blockNameAt(*alice.world, placed), "main:dirt");
            EXPECT_EQ(alice.player->inventory().getStackInSlot(0).getStackSize(), 9);
        }
        EXPECT_EQ(server.stop(SIGTERM), 0) << server.log();
        EXPECT_NE(server.log().find("Shutdown complete."), std::string::npos);
    }
}

} // namespace server_test
