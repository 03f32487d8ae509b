/*
 * Tests wheat's growth, harvest and support in a small loaded world. Each case writes plant and
 * land metas straight into the world, calls the block directly, then compares metas, pending
 * signals and stacks. A plant meta holds the stage in its low two bits (0 seedling, 1 growing, 2
 * ripe, 3 dead) and the quality in the next two; a land meta holds nutrition in the low two bits
 * and water in the next two. The fixture builds a fresh world for each test, which must be loaded
 * before blocks are put into it.
 */
#include "blocks/kinds/WheatPlant.h"

#include <gtest/gtest.h>

#include "blocks/kinds/FarmLand.h"
#include "core/Log.h"
#include "support/BlockWorld.h"
#include "support/TestUtil.h"

namespace {

using Position = Block::Position;

class WheatPlantTest : public ::testing::Test {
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
        // If several signals match, the last one visited wins, so a duplicate would go unnoticed
        // here. The result is relative to the current world time, not an absolute tick.
        long delay = -1;
        for (const auto& [tick, signals] : world->getPendingSignals())
            for (const auto& signal : signals)
                if (signal.x == p.x && signal.y == p.y && signal.z == p.z && signal.key == key)
                    delay = long(tick - world->getWorldTime());
        return delay;
    }

    // Members are destroyed in reverse order, so the directory holding the world's files and the
    // log outlives the world, even if SetUp stops early.
    testutil::TempDir dir;
    testutil::ScopedCatalogue catalogue;
    std::unique_ptr<testutil::BlockWorld> world;
};

// Each step spends the land's water; the first also one nutrition, which
// becomes the quality; too little water kills the plant.
TEST_F(WheatPlantTest, GrowthStepsSpendTheLandsWaterAndNutrition) {
    Block& wheat = blockRegistry.getBlockByName("main:wheatSeeds");
    struct Case {
        const char* what;
        uint8_t plant, land;
        uint8_t plantAfter, landAfter;
        long nextStepFrom, nextStepTo;  // -1: none scheduled
    };
    // First row: land 0x0B is water 2, nutrition 3. The step takes one of each, leaving 0x06, and
    // the plant becomes 0x0D, stage 1 with quality 3. The next step comes after 259200 ticks
    // divided by the quality, here 86400, plus a spread of up to 17999.
    const std::vector<Case> cases = {
        {"seedling, nutrition 3, water 2", 0, 0x0B, 0x0D, 0x06, 86400, 86400 + 17999},
        {"growing, nutrition 2, water 1", 0x0D, 0x06, 0x0E, 0x02, -1, -1},
        {"seedling, nutrition 1, water 3, high bits kept", 0, 0xFD, 0x05, 0xF8, 259200, 259200 + 17999},
        {"seedling without water dies and still spends nutrition", 0, 0x03, 3, 0x02, -1, -1},
        {"growing plant without water dies, land unchanged", 0x0D, 0x02, 3, 0x02, -1, -1},
    };
    int x = 1;
    for (const Case& c : cases) {
        const Position p{x, 4, 1}, land{x, 4, 0};
        // Cases stand two cells apart, so no plant or land has another case's cell as its direct
        // neighbour.
        x += 2;
        world->put(land, "main:farmland", c.land);
        world->put(p, "main:wheatSeeds", c.plant);
        // The signal is delivered by hand and world time stands still, so the delays read below
        // count from this step.
        wheat.onSignal(*world, p, 0);
        EXPECT_EQ(world->metaAt(p), c.plantAfter) << c.what;
        EXPECT_EQ(world->metaAt(land), c.landAfter) << c.what;
        long next = pendingDelay(p, 0);
        if (c.nextStepFrom < 0) {
            EXPECT_EQ(next, -1) << c.what;
        } else {
            EXPECT_GE(next, c.nextStepFrom) << c.what;
            EXPECT_LE(next, c.nextStepTo) << c.what;
        }
        // The land starts drawing water again after any step that spent some.
        if (c.landAfter != c.land) {
            EXPECT_GE(pendingDelay(land, FarmLand::waterCheckCode), 60) << c.what;
        }
    }
}

// Ripe wheat gives seeds and wheat by its quality; dead wheat nothing; young wheat its seeds.
TEST_F(WheatPlantTest, HarvestByStageAndQuality) {
    Block& wheat = blockRegistry.getBlockByName("main:wheatSeeds");
    struct Case {
        uint8_t meta;
        std::vector<std::string> drops;
        bool harvestedByMachine;
    };
    // 0x0E is ripe with quality 3 and 0x06 ripe with quality 1. Only ripe plants are taken by
    // tryHarvestAt, though young ones still list their seeds in getHarvestedStacks.
    const std::vector<Case> cases = {
        {0x0E, {"2 block main:wheatSeeds", "8 main:wheat"}, true},
        {0x06, {"1 block main:wheatSeeds", "2 main:wheat"}, true},
        {0x03, {}, false},
        {0x00, {"1 block main:wheatSeeds"}, false},
        {0x05, {"1 block main:wheatSeeds"}, false},
    };
    for (const Case& c : cases) {
        const Position p{4, 4, 1};
        world->put({4, 4, 0}, "main:farmland", 0);
        world->put(p, "main:wheatSeeds", c.meta);
        std::vector<ItemStack> stacks;
        // The stacks are listed before tryHarvestAt, which turns a ripe plant's cell into air.
        wheat.getHarvestedStacks(*world, p, stacks);
        std::vector<std::string> drops = testutil::describeStacks(stacks);
        // Without a registered "main:wheat" item its stacks are left out.
        std::vector<std::string> expected;
        for (const std::string& drop : c.drops)
            if (drop.find("block") != std::string::npos || itemRegistry.getItemByName("main:wheat"))
                expected.push_back(drop);
        EXPECT_EQ(drops, expected) << int(c.meta);
        std::vector<ItemStack> harvested;
        EXPECT_EQ(wheat.tryHarvestAt(*world, p, harvested), c.harvestedByMachine) << int(c.meta);
        EXPECT_EQ(world->nameAt(p), c.harvestedByMachine ? "main:air" : "main:wheatSeeds") << int(c.meta);
        EXPECT_EQ(testutil::describeStacks(harvested), c.harvestedByMachine ? expected : std::vector<std::string>{})
            << int(c.meta);
    }
}

// The plant needs farmland below it, and breaks when it goes.
TEST_F(WheatPlantTest, StandsOnlyOnFarmland) {
    world->put({4, 4, 0}, "main:farmland", 0x07);
    world->put({4, 4, 1}, "main:wheatSeeds", 0x0D);
    // A change beside the plant comes first and must leave it standing, so the break below can
    // only come from losing the farmland.
    ASSERT_TRUE(world->setBlockAt({5, 4, 1}, "test:rock", 0, true));
    EXPECT_EQ(world->nameAt({4, 4, 1}), "main:wheatSeeds");
    ASSERT_TRUE(world->setBlockAt({4, 4, 0}, "main:dirt", 0, true));
    EXPECT_EQ(world->nameAt({4, 4, 1}), "main:air");
    // The plant was 0x0D, still growing, so its quality of 3 adds nothing and a single seed drops.
    EXPECT_EQ(testutil::droppedStacks(*world), std::vector<std::string>{"1 block main:wheatSeeds"});
}

} // namespace
