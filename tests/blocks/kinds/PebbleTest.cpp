/*
 * Tests a pebble in a small block world: where it may be placed, what makes it drop, and that it
 * neither blocks entities nor resists water. The fixture builds a fresh world over rock for each
 * test, and a shared flag holds back the chunks from x = 16 so that an unloaded neighbour can be
 * tried. Placement is asked of the block directly, while the falling test changes the ground and
 * then reads back names and dropped stacks.
 */
#include "blocks/kinds/Pebble.h"

#include <gtest/gtest.h>

#include "core/Log.h"
#include "items/IWorldActor.h"
#include "support/BlockWorld.h"
#include "support/TestUtil.h"

namespace {

using Position = Block::Position;

class NoActor : public IWorldActor {
public:
    Side getSideFacing2D() const override { return Side::North; }
    bool isUsingItemDirectly() const override { return true; }
    void achieve(const std::string&, int) override {}
};

class PebbleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initAsync(); }
    void SetUp() override {
        Log::init(dir.file("test.log"));
        world = std::make_unique<testutil::BlockWorld>(dir.file("world"), testutil::groundOf("test:rock", held, 16));
        ASSERT_TRUE(world->load({0, 0, -16}, {15, 15, 15}));
    }
    void TearDown() override {
        // The flag is cleared while the world still exists, so the held chunks are released before
        // it is destroyed.
        held->store(false);
        world.reset();
    }

    testutil::TempDir dir;
    testutil::ScopedCatalogue catalogue;
    // The chunks of x = 16 never finish loading.
    std::shared_ptr<std::atomic<bool>> held = std::make_shared<std::atomic<bool>>(true);
    std::unique_ptr<testutil::BlockWorld> world;
};

// A pebble needs a loaded, fully opaque block below it.
TEST_F(PebbleTest, PlacedOnlyOnSolidGround) {
    Block& pebble = blockRegistry.getBlockByName("main:pebble");
    NoActor actor;
    struct Case {
        const char* what;
        Position at;
        std::string below;
        bool placed;
    };
    const std::vector<Case> cases = {
        {"on rock", {4, 4, 0}, "test:rock", true},
        {"on a glass-like block", {5, 4, 0}, "test:pane", false},
        {"on air", {6, 4, 1}, "main:air", false},
        {"on water", {7, 4, 0}, "main:waterBlock", false},
        {"over an unloaded chunk", {16, 4, 1}, "", false},
    };
    for (const Case& c : cases) {
        // An empty name marks the case whose ground lies at x = 16, outside the loaded range,
        // where nothing can be put.
        if (!c.below.empty()) world->put(c.at + Side::Bottom.out(), c.below);
        uint8_t meta = 0;
        EXPECT_EQ(pebble.canPlace(*world, actor, c.at, Side::Bottom, meta), c.placed) << c.what;
        EXPECT_EQ(meta, 0) << c.what;
    }
}

// Breaking the block below drops the pebble; another opaque block in its place keeps it.
TEST_F(PebbleTest, FallsWhenTheGroundGoes) {
    struct Case {
        const char* what;
        std::string newGround;
        bool stays;
    };
    const std::vector<Case> cases = {
        {"ground broken", "main:air", false},
        {"ground replaced by a glass-like block", "test:pane", false},
        {"ground replaced by rock", "test:rock", true},
        {"ground replaced by dirt", "main:dirt", true},
    };
    int x = 2;
    // Columns two apart (x = 2, 4, 6, 8) keep each pebble from having another case's blocks as
    // neighbours.
    for (const Case& c : cases) {
        const Position p{x, 4, 1}, below{x, 4, 0};
        x += 2;
        world->put(below, "test:rock");
        world->put(p, "main:pebble");
        // Drops of earlier cases stay in the world, so only the difference counts for this one.
        size_t dropsBefore = testutil::droppedStacks(*world).size();
        ASSERT_TRUE(world->setBlockAt(below, c.newGround, 0, true)) << c.what;
        EXPECT_EQ(world->nameAt(p), c.stays ? "main:pebble" : "main:air") << c.what;
        std::vector<std::string> drops = testutil::droppedStacks(*world);
        EXPECT_EQ(drops.size() - dropsBefore, c.stays ? 0u : 1u) << c.what;
        if (!c.stays) {
            // This covers the drops of all cases so far: the replaced ground must leave no stack
            // of its own.
            EXPECT_EQ(std::count(drops.begin(), drops.end(), "1 block main:pebble"), long(drops.size()));
        }
    }
}

TEST_F(PebbleTest, EntitiesPassThroughAndWaterWashesItAway) {
    Block& pebble = blockRegistry.getBlockByName("main:pebble");
    // The box fills the whole cell, so a collision box of any size inside it would be hit.
    EXPECT_FALSE(pebble.isIntersectedBy(*world, {4, 4, 0}, BoundingBox<fixed>(4, 4, 0, 5, 5, 1)));
    EXPECT_TRUE(pebble.canSweepAway());
}

} // namespace
