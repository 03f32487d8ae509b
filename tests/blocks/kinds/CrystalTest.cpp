/*
 * Builds crystals directly and through the block registry and checks their looks, their light and
 * what they give when harvested. The first test reads the state list of an unregistered crystal.
 * The second registers one crystal per case, since a named drop is looked up among the registered
 * items and blocks. Both run on a fixture that gives them a temporary directory and a block
 * catalogue.
 */
#include "blocks/kinds/Crystal.h"

#include <gtest/gtest.h>

#include "core/Log.h"
#include "support/TestItems.h"
#include "support/BlockWorld.h"
#include "support/TestUtil.h"

namespace {

using Position = Block::Position;

class CrystalTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initAsync(); }
    void SetUp() override { Log::init(dir.file("test.log")); }

    // These members outlive the locals of a test body, so a world made inside a test is gone
    // before its catalogue and directory.
    testutil::TempDir dir;
    testutil::ScopedCatalogue catalogue;
};

// The state is the side the crystal grows from: its three columns start on that face.
TEST_F(CrystalTest, SixAttachmentStates) {
    Crystal crystal("test:crystal", "Crystal", "crystals/test", 0.1f, 0.2f, 0.3f, "");
    const auto& states = crystal.getStateSprites();
    ASSERT_EQ(states.size(), 6u);
    for (Side side : Side::all) {
        const auto& state = states[side.asNumber()];
        EXPECT_EQ(state.name, std::string("attached") + side.name());
        ASSERT_EQ(state.boxes.size(), 3u);
        // Each column stands on the face it grows from.
        for (const auto& box : state.boxes) EXPECT_EQ(box.getSideValue(side), side.sign() < 0 ? 0 : 8) << side.name();
        for (const std::string& texture : state.faceTextures) EXPECT_EQ(texture, "crystals/test");
    }
    EXPECT_EQ(crystal.getLightColor(0), glm::vec3(0.1f, 0.2f, 0.3f));
    // State 5 is the last of the six, so the colour holds from one end of the state range to the
    // other.
    EXPECT_EQ(crystal.getLightColor(5), glm::vec3(0.1f, 0.2f, 0.3f));
    EXPECT_FALSE(crystal.canManuallyDig());
}

// A crystal gives the item it names, else the block it names, else itself.
TEST_F(CrystalTest, DropsWhatItNames) {
    itemRegistry.registerItem<testitems::PlainItem>("test:shard", "Shard");
    testutil::BlockWorld world(dir.file("world"), testutil::groundOf("test:rock"));
    ASSERT_TRUE(world.load({0, 0, 0}, {15, 15, 15}));
    struct Case {
        const char* harvested;
        std::vector<std::string> drops;
    };
    const std::vector<Case> cases = {
        {"test:shard", {"1 test:shard"}},
        {"test:rock", {"1 block test:rock"}},
        {"", {"1 block test:crystal2"}},
    };
    // The index keeps the block names distinct; the third case registers test:crystal2, the name
    // its expected drop carries.
    int index = 0;
    for (const Case& c : cases) {
        std::string name = "test:crystal" + std::to_string(index++);
        auto& crystal = blockRegistry.registerBlock<Crystal>(name, "Crystal", "crystals/test", 0.0f, 0.0f,
                                                             0.0f, std::string(c.harvested));
        std::vector<ItemStack> stacks;
        // No crystal is put into the world: the registered block is asked directly.
        crystal.getHarvestedStacks(world, {1, 1, 1}, stacks);
        EXPECT_EQ(testutil::describeStacks(stacks), c.drops) << c.harvested;
    }
}

} // namespace
