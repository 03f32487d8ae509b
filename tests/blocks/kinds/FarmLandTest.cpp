/*
 * Checks farmland, whose meta packs nutrition, water and orientation into one byte. The first
 * tests work on that byte and on the sprite list without a world, and the next one reads drops
 * from land put into a small world. The water tests call the land's check directly and then look
 * at three things: its new meta, what its neighbours have left and which signal is pending. Their
 * world has loaded chunks next to chunks held back from loading, so that a check can meet a
 * missing neighbour.
 */
#include "blocks/kinds/FarmLand.h"

#include <gtest/gtest.h>

#include "core/Log.h"
#include "support/BlockWorld.h"
#include "support/TestUtil.h"

namespace {

// Nutrition and water are replaced; the orientation and bits 5-7 are kept.
TEST(FarmLandMetaTest, UpdatesKeepTheHighBits) {
    struct Case {
        uint8_t meta;
        int nutrition, water;
        uint8_t updated;
    };
    // Bits 0 and 1 are nutrition, bits 2 and 3 water, bit 4 the orientation. For 0xA5 the low four
    // bits 0101 become 0110 with nutrition 2 and water 1, while the high 1010 stays, giving 0xA6.
    const std::vector<Case> cases = {
        {0x00, 3, 2, 0x0B},
        {0xF7, 0, 0, 0xF0},
        {0x1F, 1, 3, 0x1D},
        {0xA5, 2, 1, 0xA6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FarmLand::makeUpdatedMeta(c.meta, c.nutrition, c.water), c.updated) << int(c.meta);
        EXPECT_EQ(FarmLand::getNutritionFromMeta(c.updated), c.nutrition) << int(c.meta);
        EXPECT_EQ(FarmLand::getWaterLevelFromMeta(c.updated), c.water) << int(c.meta);
    }
}

// State 16 o + 4 w + n shows orientation o, water w and nutrition n; dry
// land shows dry sides and narrower strips of water for less water.
TEST(FarmLandMetaTest, ThirtyTwoLooks) {
    const auto states = FarmLand::makeSprites();
    ASSERT_EQ(states.size(), 32u);
    struct Case {
        int state;
        const char* name;
        const char* west;
        const char* top;
        int stripWidth;
    };
    // State 29 is 16 * 1 + 4 * 3 + 1: yorient, water 3, fertility 1. The side texture is the same
    // wetSide for water 2 and 3, while the top texture names the exact level.
    const std::vector<Case> cases = {
        {0, "xorient/water0/fertility0", "farmland/xorient/water0/fertility0", "farmland/xorient/water0/fertility0", 0},
        {11, "xorient/water2/fertility3", "farmland/xorient/wetSide/fertility3", "farmland/xorient/water2/fertility3",
         4},
        {29, "yorient/water3/fertility1", "farmland/yorient/wetSide/fertility1", "farmland/yorient/water3/fertility1",
         8},
    };
    for (const Case& c : cases) {
        const auto& state = states[c.state];
        EXPECT_EQ(state.name, c.name);
        EXPECT_EQ(state.faceTextures[Side::West.asNumber()], c.west) << c.name;
        EXPECT_EQ(state.faceTextures[Side::Top.asNumber()], c.top) << c.name;
        ASSERT_EQ(state.boxes.size(), 9u) << c.name;
        // Box 5 is the strip of water; its width runs from 0 on dry land to 8 at level 3, so the
        // box stays in the list even when it has no width.
        EXPECT_EQ(state.boxes[5].maxX - state.boxes[5].minX, c.stripWidth) << c.name;
    }
}

class FarmLandTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initAsync(); }
    void SetUp() override { Log::init(dir.file("test.log")); }

    testutil::TempDir dir;
    testutil::ScopedCatalogue catalogue;
};

// Broken, farmland gives back sand, dirt or grass by its nutrition.
TEST_F(FarmLandTest, DropsByNutrition) {
    auto& farmland = blockRegistry.registerBlock<FarmLand>("test:farmland");
    testutil::BlockWorld world(dir.file("world"), testutil::groundOf("test:rock"));
    ASSERT_TRUE(world.load({0, 0, 0}, {15, 15, 15}));
    // Just the low two bits decide: 0 gives sand, 1 and 2 give dirt, 3 gives grass. 0x05 and 0x1E
    // differ in water and orientation and still drop the same.
    const std::vector<std::pair<uint8_t, std::string>> cases = {
        {0x00, "1 block main:sand"}, {0x05, "1 block main:dirt"}, {0x1E, "1 block main:dirt"},
        {0xFF, "1 block main:grass"}};
    for (const auto& [meta, drop] : cases) {
        world.put({1, 1, 1}, "test:farmland", meta);
        std::vector<ItemStack> stacks;
        farmland.getHarvestedStacks(world, {1, 1, 1}, stacks);
        EXPECT_EQ(testutil::describeStacks(stacks), std::vector<std::string>{drop}) << int(meta);
    }
}

// Holds a world whose chunks from x = 0 to 15 are loaded while those to the west wait, which makes
// x = 0 the edge of the known land.
class FarmLandWaterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initAsync(); }
    void SetUp() override {
        Log::init(dir.file("test.log"));
        world = std::make_unique<testutil::BlockWorld>(dir.file("world"), testutil::groundOf("test:rock", held, -16));
        ASSERT_TRUE(world->load({0, 0, -16}, {15, 15, 15}));
    }
    void TearDown() override {
        // Lets the waiting chunk loads go on before the world is destroyed.
        held->store(false);
        world.reset();
    }

    // (steps ahead, key) of the position's pending signals.
    std::vector<std::pair<long, uint32_t>> pendingAt(const Block::Position& p) {
        std::vector<std::pair<long, uint32_t>> out;
        // The signals are grouped by the absolute tick they are due at, so the world time is
        // subtracted to get the distance from now.
        for (const auto& [tick, signals] : world->getPendingSignals())
            for (const auto& signal : signals)
                if (signal.x == p.x && signal.y == p.y && signal.z == p.z)
                    out.emplace_back(long(tick - world->getWorldTime()), signal.key);
        return out;
    }

    testutil::TempDir dir;
    testutil::ScopedCatalogue catalogue;
    // The chunks of x = -16 never finish loading.
    std::shared_ptr<std::atomic<bool>> held = std::make_shared<std::atomic<bool>>(true);
    std::unique_ptr<testutil::BlockWorld> world;
};

// The check draws one level from the first neighbour (south, west, east,
// north) that is water holding 16 units or more, or land two levels wetter.
TEST_F(FarmLandWaterTest, TheCheckDrawsOneLevelFromItsNeighbours) {
    using Position = Block::Position;
    struct Neighbour {
        Position offset;
        std::string name;
        uint8_t meta;
        std::string nameAfter;
        int metaAfter;
    };
    struct Case {
        const char* what;
        uint8_t meta;
        std::vector<Neighbour> around;
        int metaAfter;
        bool checksAgain;
    };
    const Position south{0, -1, 0}, west{-1, 0, 0}, east{1, 0, 0}, north{0, 1, 0};
    // A water block holds its meta plus one units: 15 is 16 units, all used up, and 40 is 41
    // units, of which 25 stay as meta 24. A level of land water is 4 in the meta, so a share
    // between lands moves 4 from one to the other, as in 0x12 to 0x16 and 0x1B to 0x17. In the
    // last case east is listed first but south gives, so the order in which the neighbours were
    // put down does not matter.
    const std::vector<Case> cases = {
        {"level 3 takes nothing", 0xEE, {{south, "main:waterBlock", 255, "main:waterBlock", 255}}, 0xEE, false},
        {"water of 16 units is used up", 0xE1, {{west, "main:waterBlock", 15, "main:air", 0}}, 0xE5, true},
        {"water of 41 units keeps 25", 0x01, {{east, "main:waterBlock", 40, "main:waterBlock", 24}}, 0x05, true},
        {"water of 15 units gives nothing", 0x01,
         {{south, "main:waterBlock", 14, "main:waterBlock", 14}, {north, "main:farmland", 0x08, "main:farmland", 0x04}},
         0x05, true},
        {"land two levels wetter shares one", 0x12, {{north, "main:farmland", 0x1B, "main:farmland", 0x17}}, 0x16, true},
        {"land one level wetter keeps its water", 0x12, {{north, "main:farmland", 0x17, "main:farmland", 0x17}}, 0x12,
         false},
        {"south before east", 0x00,
         {{east, "main:waterBlock", 255, "main:waterBlock", 255}, {south, "main:farmland", 0x0C, "main:farmland", 0x08}},
         0x04, true},
    };
    int k = 0;
    for (const Case& c : cases) {
        // Two columns, x = 4 and x = 10, with rows three apart: no cell is a neighbour of two
        // lands, so the cases can share one world.
        const Position p{4 + 6 * (k % 2), 2 + 3 * (k / 2), 0};
        ++k;
        world->put(p, "main:farmland", c.meta);
        for (const Neighbour& n : c.around) world->put(p + n.offset, n.name, n.meta);
        // Called directly and without a world step, so the neighbours' metas change through this
        // one check and can be compared exactly.
        blockRegistry.getBlockByName("main:farmland").onSignal(*world, p, FarmLand::waterCheckCode);
        EXPECT_EQ(world->metaAt(p), c.metaAfter) << c.what;
        for (const Neighbour& n : c.around) {
            EXPECT_EQ(world->nameAt(p + n.offset), n.nameAfter) << c.what;
            EXPECT_EQ(world->metaAt(p + n.offset), n.metaAfter) << c.what;
        }
        auto pending = pendingAt(p);
        // A check that drew water plans the next one 60 to 119 steps ahead, as one level at a time
        // may leave more to take. A check that drew nothing plans none, and the land rests until
        // something beside it changes.
        if (c.checksAgain) {
            ASSERT_EQ(pending.size(), 1u) << c.what;
            EXPECT_EQ(pending[0].second, FarmLand::waterCheckCode) << c.what;
            EXPECT_GE(pending[0].first, 60) << c.what;
            EXPECT_LT(pending[0].first, 120) << c.what;
        } else {
            EXPECT_TRUE(pending.empty()) << c.what;
        }
    }
}

// An unloaded neighbour makes the check wait a step, whatever lies beyond it.
TEST_F(FarmLandWaterTest, AnUnloadedNeighbourRetriesNextStep) {
    // At x = 0 the west neighbour lies in a chunk that is held back. The full water to the east
    // would otherwise raise the meta to 0x05, so an unchanged 0x01 shows that the whole check was
    // put off.
    const Block::Position p{0, 4, 0};
    world->put(p, "main:farmland", 0x01);
    world->put({0, 3, 0}, "main:farmland", 0x01);
    world->put({1, 4, 0}, "main:waterBlock", 255);
    blockRegistry.getBlockByName("main:farmland").onSignal(*world, p, FarmLand::waterCheckCode);
    EXPECT_EQ(world->metaAt(p), 0x01);
    // The retry is due one step ahead, not after the 60 or more steps that follow a successful
    // draw.
    EXPECT_EQ(pendingAt(p), (std::vector<std::pair<long, uint32_t>>{{1, FarmLand::waterCheckCode}}));
}

// Only changes beside the land start a check.
TEST_F(FarmLandWaterTest, ChangesBesideItStartACheck) {
    const Block::Position p{4, 4, 0};
    world->put(p, "main:farmland", 0x01);
    const std::vector<std::pair<Block::Position, bool>> cases = {
        {{4, 4, 1}, false}, {{4, 4, -1}, false}, {{5, 4, 0}, true}, {{4, 3, 0}, true}};
    for (const auto& [at, checks] : cases) {
        // Clears what an earlier change left pending, so that the count below belongs to this
        // change alone.
        world->cancelSignals(p);
        ASSERT_TRUE(world->setBlockAt(at, "test:pane", 0, true));
        EXPECT_EQ(pendingAt(p).size(), checks ? 1u : 0u) << at.x << "," << at.y << "," << at.z;
    }
}

} // namespace
