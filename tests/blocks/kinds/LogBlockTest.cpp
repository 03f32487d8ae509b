#include "blocks/kinds/LogBlock.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/Log.h"
#include "support/BlockWorld.h"
#include "support/TestUtil.h"

namespace {

using Position = Block::Position;

class LogBlockTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initAsync(); }
    void SetUp() override { Log::init(dir.file("test.log")); }
    void TearDown() override { close(); }

    // A world of rock below z = 0 with two chunks loaded: x and y 0 to 15, z
    // -16 to 15. The chunks of x = 16 never finish loading while it is open.
    void open() {
        close();
        held = std::make_shared<std::atomic<bool>>(true);
        world = std::make_unique<testutil::BlockWorld>(dir.file("world" + std::to_string(worlds++)),
                                                       testutil::groundOf("test:rock", held, 16));
        ASSERT_TRUE(world->load({0, 0, -16}, {15, 15, 15}));
    }
    void close() {
        if (held) held->store(false);
        world.reset();
    }
    // A trunk of natural logs from z = 0 to 3 at (x, y), a cross of leaves
    // around its top with an apple under the west leaf, and leaves above.
    void tree(int x, int y) {
        for (int z = 0; z <= 3; ++z) world->put({x, y, z}, "main:oakLog", 1);
        for (Side side : {Side::West, Side::East, Side::South, Side::North})
            world->put(Position{x, y, 3} + side.out(), "main:leaves");
        world->put({x, y, 4}, "main:leaves");
        world->put({x - 1, y, 2}, "main:appleFruit");
    }
    int count(const std::string& name) {
        int n = 0;
        for (int x = 0; x < 16; ++x)
            for (int y = 0; y < 16; ++y)
                for (int z = 0; z < 8; ++z) n += world->nameAt({x, y, z}) == name;
        return n;
    }

    testutil::TempDir dir;
    testutil::ScopedCatalogue catalogue;
    std::shared_ptr<std::atomic<bool>> held;
    std::unique_ptr<testutil::BlockWorld> world;
    int worlds = 0;
};

TEST_F(LogBlockTest, FellingTakesTheConnectedTreeAllOrNothing) {
    Block& log = blockRegistry.getBlockByName("main:oakLog");
    struct Case {
        const char* what;
        std::function<void(testutil::BlockWorld&)> extra;
        Position from;
        bool felled;
        int logsLeft, leavesLeft, fruitLeft, logDrops;
    };
    const std::vector<Case> cases = {
        {"from the bottom log", nullptr, {4, 4, 0}, true, 0, 0, 0, 4},
        {"from the middle of the trunk", nullptr, {4, 4, 2}, true, 2, 0, 0, 2},
        {"a log placed by a player", [](testutil::BlockWorld& w) { w.put({4, 4, 0}, "main:oakLog", 0); }, {4, 4, 0},
         false, 4, 5, 1, 0},
        // The walk never goes down: the second trunk below the touching canopy stays.
        {"two trees whose leaves touch",
         [](testutil::BlockWorld& w) {
             for (int z = 0; z <= 3; ++z) w.put({6, 4, z}, "main:oakLog", 1);
         },
         {4, 4, 0}, true, 3, 0, 0, 5},
        {"a canopy next to an unloaded chunk",
         [](testutil::BlockWorld& w) {
             for (int x = 6; x <= 15; ++x) w.put({x, 4, 3}, "main:leaves");
         },
         {4, 4, 0}, false, 4, 15, 1, -1},
    };
    for (const Case& c : cases) {
        open();
        tree(4, 4);
        if (c.extra) c.extra(*world);
        std::vector<ItemStack> stacks;
        EXPECT_EQ(log.tryHarvestAt(*world, c.from, stacks), c.felled) << c.what;
        EXPECT_EQ(count("main:oakLog"), c.logsLeft) << c.what;
        EXPECT_EQ(count("main:leaves"), c.leavesLeft) << c.what;
        EXPECT_EQ(count("main:appleFruit"), c.fruitLeft) << c.what;
        if (c.logDrops >= 0) {
            std::vector<std::string> drops = testutil::describeStacks(stacks);
            EXPECT_EQ(std::count(drops.begin(), drops.end(), "1 block main:oakLog"), c.logDrops) << c.what;
        }
    }
}

} // namespace
