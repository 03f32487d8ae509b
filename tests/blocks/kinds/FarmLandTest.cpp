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

} // namespace
