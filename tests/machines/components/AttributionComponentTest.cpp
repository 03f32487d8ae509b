/*
 * Checks that an attribution component keeps the first player recorded under a key, credits
 * achievements to that player only while the world lists them, and carries its records through a
 * save. The fixture builds players apart from the world, so each step sets who is present by
 * assigning the world's player list before granting.
 */
#include "machines/components/AttributionComponent.h"

#include <gtest/gtest.h>

#include "core/Async.h"
#include "core/Log.h"
#include "entities/Player.h"
#include "support/MachineFixtures.h"
#include "support/TestUtil.h"
#include "support/WorldgenFixtures.h"

namespace {

using testutil::TestMachine;
using Position = Machine::Position;

// A world whose players are the ones the test lets in.
class PlayerWorld : public testutil::MachineWorld {
public:
    using MachineWorld::MachineWorld;
    void forEachPlayer(const std::function<void(Player&)>& fn) override {
        for (const auto& player : players) fn(*player);
    }
    // Holds shared ownership; assigning a new list is how a test makes players enter or leave.
    std::vector<std::shared_ptr<Player>> players;
};

class AttributionComponentTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initAsync(); }
    void SetUp() override {
        Log::init(dir.file("test.log"));
        world = std::make_unique<PlayerWorld>(dir.file("w.kelmorvane"), std::vector<std::string>{"main:air"});
    }
    void TearDown() override { world.reset(); }
    std::shared_ptr<Player> player(const std::string& name) {
        // The new player is not yet in `players`, so grants cannot find it until the test adds it.
        return std::make_shared<Player>(*world, "main:player", world->allocEntityId(), name);
    }

    // Declared before `world`, so the directory outlives the world whose file lies in it.
    testutil::TempDir dir;
    testutil::ScopedBlockNames blocks{{}};
    std::unique_ptr<PlayerWorld> world;
};

// The first name recorded under a key stays; an achievement reaches that
// player only while in the world, and the record waits for a later grant.
TEST_F(AttributionComponentTest, RecordsTheFirstPlayerAndGrantsWhenPresent) {
    auto machine = std::make_shared<TestMachine>(*world, Position(0, 0, 0));
    AttributionComponent& attribution = machine->attach<AttributionComponent>();
    auto alice = player("alice"), bob = player("bob");
    attribution.attribute(AttributionComponent::placedKey, *alice);
    attribution.attribute(AttributionComponent::placedKey, *bob);
    EXPECT_EQ(attribution.getAttributions().at("main:Machine:Placed"), "alice");

    world->players = {bob};
    // Fails because alice is absent; the next call fails because its key has no record. Neither
    // may fall back to bob.
    attribution.grantAchievementFor("main:Machine:Placed", "main:Electronics", 17);
    attribution.grantAchievementFor("main:unknown", "main:Electronics", 3);
    EXPECT_TRUE(bob->getMilestoneProgress().empty());
    world->players = {bob, alice};
    attribution.grantAchievementFor("main:Machine:Placed", "main:Electronics", 17);
    EXPECT_EQ(alice->getMilestoneProgress().at("main:Electronics"), uint64_t{1} << 17);
    EXPECT_TRUE(bob->getMilestoneProgress().empty());

    std::vector<uint8_t> state;
    attribution.serializeState(state);
    // The explicit length 4 keeps the zero bytes of the little-endian count, which a plain C
    // string would cut to one byte. Key and name each end in a zero: 4 + 20 + 6 = 30 bytes.
    const std::string expected = std::string("\x01\x00\x00\x00", 4) + "main:Machine:Placed" + '\0' + "alice" + '\0';
    EXPECT_EQ(std::string(state.begin(), state.end()), expected);
    auto back = std::make_shared<TestMachine>(*world, Position(0, 0, 0));
    AttributionComponent& loaded = back->attach<AttributionComponent>();
    // Recorded before loading to show that reading a state adds to existing records instead of
    // clearing them.
    loaded.attribute("main:other", *bob);
    loaded.deserializeState(state.data(), state.size());
    EXPECT_EQ(loaded.getAttributions(),
              (AttributionComponent::Attributions{{"main:Machine:Placed", "alice"}, {"main:other", "bob"}}));
}

} // namespace
