#include "blocks/kinds/Sapling.h"

#include <gtest/gtest.h>

#include "blocks/kinds/FarmLand.h"
#include "core/Log.h"
#include "support/BlockWorld.h"
#include "support/TestUtil.h"

namespace {

using Position = Block::Position;

class SaplingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initAsync(); }
    void SetUp() override {
        Log::init(dir.file("test.log"));
        world = std::make_unique<testutil::BlockWorld>(dir.file("world"), testutil::groundOf("test:rock"));
        ASSERT_TRUE(world->load({0, 0, -16}, {15, 15, 15}));
    }
    void TearDown() override { world.reset(); }

    // The delay of the position's one pending signal of the key, or -1.
    long pendingDelay(const Position& p, uint32_t key) {
        long delay = -1;
        for (const auto& [tick, signals] : world->getPendingSignals())
            for (const auto& signal : signals)
                if (signal.x == p.x && signal.y == p.y && signal.z == p.z && signal.key == key)
                    delay = long(tick - world->getWorldTime());
        return delay;
    }

    testutil::TempDir dir;
    testutil::ScopedCatalogue catalogue;
    std::unique_ptr<testutil::BlockWorld> world;
};

// Each stage spends one unit of the farmland's water; a dry or spent
// farmland kills the sapling; planting on spent farmland schedules nothing.
TEST_F(SaplingTest, GrowthStagesSpendTheFarmlandsWater) {
    Block& sapling = blockRegistry.getBlockByName("main:oakSapling");
    struct Case {
        const char* what;
        uint8_t sapling, land;
        uint8_t saplingAfter, landAfter;
        long nextFrom, nextTo; // -1: none scheduled
    };
    const std::vector<Case> cases = {
        {"stage 0, nutrition 3, water 2", 0, 0x0B, 2, 0x07, 675, 854},
        {"stage 40, nutrition 2, water 3, high bits kept", 80, 0xFE, 82, 0xFA, 1350, 1529},
        {"stage 126, nutrition 1, water 1", 252, 0x05, 254, 0x01, 2025, 2204},
        {"no water: dies", 10, 0x03, 1, 0x03, -1, -1},
        {"no nutrition: dies", 10, 0x0C, 1, 0x0C, -1, -1},
    };
    int x = 1;
    for (const Case& c : cases) {
        const Position p{x, 4, 1}, land{x, 4, 0};
        x += 2;
        world->put(land, "main:farmland", c.land);
        world->put(p, "main:oakSapling", c.sapling);
        sapling.onSignal(*world, p, Sapling::growthCode);
        EXPECT_EQ(world->metaAt(p), c.saplingAfter) << c.what;
        EXPECT_EQ(world->metaAt(land), c.landAfter) << c.what;
        long next = pendingDelay(p, Sapling::growthCode);
        if (c.nextFrom < 0) {
            EXPECT_EQ(next, -1) << c.what;
        } else {
            EXPECT_GE(next, c.nextFrom) << c.what;
            EXPECT_LE(next, c.nextTo) << c.what;
        }
    }
    // Placed on farmland: the first step by its nutrition, none without.
    for (auto [land, from, to] : {std::tuple{0x0E, 1350L, 1529L}, std::tuple{0x0C, -1L, -1L}}) {
        const Position p{x, 4, 1};
        world->put(p + Side::Bottom.out(), "main:farmland", static_cast<uint8_t>(land));
        std::shared_ptr<Chunk> chunk = world->getChunk(p);
        world->put(p, "main:oakSapling", 0);
        sapling.onPlaced(*world, *chunk, p);
        long next = pendingDelay(p, Sapling::growthCode);
        if (from < 0) {
            EXPECT_EQ(next, -1);
        } else {
            EXPECT_TRUE(next >= from && next <= to) << next;
        }
        x += 2;
    }
}

// The last stage builds the tree from the sapling's cell once every chunk of
// its box is loaded; until then it retries each tick without using nutrition.
TEST_F(SaplingTest, AGrownSaplingBecomesATreeOnceItsBoxIsLoaded) {
    Block& sapling = blockRegistry.getBlockByName("main:oakSapling");
    const Position p{8, 8, 1}, land{8, 8, 0};
    world->put(land, "main:farmland", 0x0B);
    world->put(p, "main:oakSapling", 254);
    sapling.onSignal(*world, p, Sapling::growthCode);
    EXPECT_EQ(world->nameAt(p), "main:oakSapling");
    EXPECT_EQ(world->metaAt(land), 0x0B);
    EXPECT_EQ(pendingDelay(p, Sapling::growthCode), 1);

    ASSERT_TRUE(world->load({-16, -16, -16}, {31, 31, 143}));
    world->cancelSignals(p);
    sapling.onSignal(*world, p, Sapling::growthCode);
    EXPECT_EQ(world->metaAt(land), 0x0A);
    EXPECT_EQ(pendingDelay(p, Sapling::growthCode), -1);
    // Nutrition 3: the fractions are 1 to 4/3, so an oak of at least 13 logs
    // and a canopy of at least 4, its trunk from the sapling's cell up.
    int top = 1;
    while (world->nameAt({8, 8, top + 1}) == "main:oakLog") ++top;
    EXPECT_EQ(world->nameAt(p), "main:oakLog");
    EXPECT_EQ(world->metaAt(p), 1);
    EXPECT_GE(top - 1 + 1, 13 + 4);
    EXPECT_EQ(world->nameAt({8, 8, top + 1}), "main:leaves");
    EXPECT_EQ(world->nameAt({12, 8, top}), "main:leaves");
}

} // namespace
