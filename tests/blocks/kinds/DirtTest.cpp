#include "blocks/kinds/Dirt.h"

#include <gtest/gtest.h>

#include <set>

#include "blocks/kinds/GrassBlock.h"
#include "core/Log.h"
#include "support/BlockWorld.h"
#include "support/TestUtil.h"

namespace {

using Position = Block::Position;

const std::string dirt = "main:dirt";
const std::string grass = "main:grass";
const std::string dirtAir = "main:air";
const std::string dirtRock = "test:rock";
const std::string pane = "test:pane";

class DirtTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initAsync(); }
    void SetUp() override {
        Log::init(dir.file("test.log"));
        open();
    }
    void TearDown() override {
        held->store(false);
        world.reset();
    }

    // Rock below z = 0; the chunks of x and y 0 to 15 from z = -16 to 15 loaded, those of x < 0 not.
    // The chunks of x = -16 wait while `held` is set.
    void open() {
        world.reset();
        world = std::make_unique<testutil::BlockWorld>(dir.file("world" + std::to_string(worlds++)),
                                                       testutil::groundOf(dirtRock, held, -16));
        ASSERT_TRUE(world->load({0, 0, -16}, {15, 15, 15}));
    }
    // The pending signals of the position: (steps from now, key).
    std::vector<std::pair<uint64_t, uint32_t>> pendingAt(const Position& p) {
        std::vector<std::pair<uint64_t, uint32_t>> out;
        for (const auto& [tick, signals] : world->getPendingSignals())
            for (const auto& signal : signals)
                if (signal.x == p.x && signal.y == p.y && signal.z == p.z)
                    out.emplace_back(tick - world->getWorldTime(), signal.key);
        return out;
    }
    void check(const Position& p) { blockRegistry.getBlockByName(dirt).onSignal(*world, p, Dirt::grassCheckCode); }

    testutil::TempDir dir;
    testutil::ScopedCatalogue catalogue;
    std::shared_ptr<std::atomic<bool>> held = std::make_shared<std::atomic<bool>>(true);
    std::unique_ptr<testutil::BlockWorld> world;
    int worlds = 0;
};

// The check turns dirt into grass when grass lies beside it at the same
// height and nothing opaque covers it.
TEST_F(DirtTest, TheCheckTurnsDirtBesideGrassIntoGrass) {
    const Position p{4, 4, 0};
    struct Case {
        const char* what;
        std::vector<std::pair<Position, std::string>> around;
        std::string after;
    };
    const std::vector<Case> cases = {
        {"grass west", {{{3, 4, 0}, grass}}, grass},
        {"grass south", {{{4, 3, 0}, grass}}, grass},
        {"grass north", {{{4, 5, 0}, grass}}, grass},
        {"grass east", {{{5, 4, 0}, grass}}, grass},
        {"grass only diagonally", {{{5, 5, 0}, grass}, {{3, 3, 0}, grass}}, dirt},
        {"grass only above", {{{4, 4, 1}, grass}}, dirt},
        {"grass only below", {{{4, 4, -1}, grass}}, dirt},
        {"glass-like cover lets it grow", {{{4, 4, 1}, pane}, {{5, 4, 0}, grass}}, grass},
        {"an opaque cover keeps it dirt", {{{4, 4, 1}, dirtRock}, {{5, 4, 0}, grass}}, dirt},
    };
    for (const Case& c : cases) {
        open();
        world->put(p, dirt);
        for (const auto& [at, name] : c.around) world->put(at, name);
        check(p);
        EXPECT_EQ(world->nameAt(p), c.after) << c.what;
        EXPECT_EQ(world->metaAt(p), 0) << c.what;
        // Whatever the outcome, the check itself schedules no next check here.
        if (c.after == dirt) {
            EXPECT_TRUE(pendingAt(p).empty()) << c.what;
        }
    }
}

// A neighbour in an unloaded chunk makes the whole check wait a step, even
// with grass on another side; once the chunk is there the dirt converts.
TEST_F(DirtTest, AnUnloadedNeighbourRetriesTheCheckEveryStep) {
    const Position p{0, 4, 0};
    world->put(p, dirt);
    world->put({1, 4, 0}, grass);
    check(p);
    for (int step = 0; step < 3; ++step) {
        EXPECT_EQ(world->nameAt(p), dirt) << step;
        // Due at the next step: one tick ahead between steps, at the current tick right after one.
        auto pending = pendingAt(p);
        ASSERT_EQ(pending.size(), 1u) << step;
        EXPECT_LE(pending[0].first, 1u) << step;
        EXPECT_EQ(pending[0].second, Dirt::grassCheckCode) << step;
        world->step();
    }
    held->store(false);
    ASSERT_TRUE(world->load({-16, 0, -16}, {-1, 15, 15}));
    world->step();
    EXPECT_EQ(world->nameAt(p), grass);
}

// Placing dirt, and every change beside it, replaces its pending check by
// one a quarter of a day to a day ahead.
TEST_F(DirtTest, PlacingAndNeighbourChangesScheduleOneCheck) {
    std::set<uint64_t> delays;
    for (int x = 2; x < 14; ++x) {
        const Position p{x, 8, 0};
        ASSERT_TRUE(world->setBlockAt(p, dirt, 0, true));
        auto pending = pendingAt(p);
        ASSERT_EQ(pending.size(), 1u) << x;
        EXPECT_EQ(pending[0].second, Dirt::grassCheckCode);
        EXPECT_GE(pending[0].first, 21600u);
        EXPECT_LT(pending[0].first, 86400u);
        delays.insert(pending[0].first);
        ASSERT_TRUE(world->setBlockAt({x, 9, 0}, dirtRock, 0, true));
        pending = pendingAt(p);
        ASSERT_EQ(pending.size(), 1u) << x;
        EXPECT_GE(pending[0].first, 21600u);
        EXPECT_LT(pending[0].first, 86400u);
        delays.insert(pending[0].first);
    }
    EXPECT_GT(delays.size(), 1u);
}

// An opaque block on grass turns it into dirt at once; removing the block
// does not bring the grass back before the dirt's own check.
TEST_F(DirtTest, CoveredGrassTurnsIntoDirt) {
    const Position p{4, 4, 0}, above{4, 4, 1};
    struct Case {
        const char* what;
        Position at;
        std::string placed;
        std::string after;
    };
    const std::vector<Case> cases = {
        {"rock above", above, dirtRock, dirt},
        {"glass-like block above", above, pane, grass},
        {"rock beside", {5, 4, 0}, dirtRock, grass},
        {"dirt above", above, dirt, dirt},
    };
    for (const Case& c : cases) {
        open();
        world->put(p, grass);
        ASSERT_TRUE(world->setBlockAt(c.at, c.placed, 0, true)) << c.what;
        EXPECT_EQ(world->nameAt(p), c.after) << c.what;
        if (c.after == dirt) {
            ASSERT_TRUE(world->setBlockAt(c.at, dirtAir, 0, true)) << c.what;
            EXPECT_EQ(world->nameAt(p), dirt) << c.what;
            auto pending = pendingAt(p);
            ASSERT_EQ(pending.size(), 1u) << c.what;
            EXPECT_GE(pending[0].first, 21600u) << c.what;
        }
    }
}

// Grass spreads from cell to cell: each new grass cell wakes the dirt beside it.
TEST_F(DirtTest, GrassSpreadsAlongARowOfDirt) {
    world->put({3, 4, 0}, grass);
    for (int x = 4; x <= 6; ++x) ASSERT_TRUE(world->setBlockAt({x, 4, 0}, dirt, 0, true));
    for (int x = 4; x <= 6; ++x) {
        // The check of the next dirt cell is due within a day; run the world's steps up to it.
        auto pending = pendingAt({x, 4, 0});
        ASSERT_EQ(pending.size(), 1u) << x;
        world->step(static_cast<int>(pending[0].first) + 1);
        EXPECT_EQ(world->nameAt({x, 4, 0}), grass) << x;
    }
}

TEST_F(DirtTest, BrokenGrassGivesDirt) {
    world->put({4, 4, 0}, grass);
    std::vector<ItemStack> stacks;
    blockRegistry.getBlockByName(grass).getHarvestedStacks(*world, {4, 4, 0}, stacks);
    EXPECT_EQ(testutil::describeStacks(stacks), (std::vector<std::string>{"1 block main:dirt"}));
}

} // namespace
