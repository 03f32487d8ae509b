#include <string>

#include <gtest/gtest.h>

#include "blocks/kinds/Mushroom.h"
#include "blocks/kinds/TallGrass.h"
#include "blocks/kinds/Tulip.h"
#include "core/Log.h"
#include "items/ItemStack.h"
#include "support/KindWorld.h"

namespace {

using Position = Block::Position;
using testutil::KindWorld;


class SmallPlantsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::init(dir.file("test.log"));
        testutil::KindCatalogue::ensure<Mushroom>("main:oysterMushroom", "King Oyster Mushroom", "oyster");
        testutil::KindCatalogue::ensure<Tulip>("main:tulip");
        testutil::KindCatalogue::ensure<TallGrass>("main:tallGrass");
        world = std::make_unique<KindWorld>(dir.file("plants.kelmorvane"));
        ASSERT_TRUE(world->isReady());
    }
    void TearDown() override { world.reset(); }

    testutil::TempDir dir;
    testutil::KindCatalogue catalogue;
    std::unique_ptr<KindWorld> world;
};

// Mushrooms and tulips stand only on dirt or grass, tall grass on anything;
// a cell below that is not loaded refuses them.
TEST_F(SmallPlantsTest, SupportBelow) {
    struct Case {
        const char* plant;
        const char* below; // null: the cell below is not loaded
        bool placed;
    };
    const Case cases[] = {
        {"main:oysterMushroom", "main:dirt", true},   {"main:oysterMushroom", "main:grass", true},
        {"main:oysterMushroom", "main:stone", false}, {"main:oysterMushroom", "main:sand", false},
        {"main:oysterMushroom", "main:farmland", false}, {"main:oysterMushroom", nullptr, false},
        {"main:tulip", "main:dirt", true},            {"main:tulip", "main:grass", true},
        {"main:tulip", "main:stone", false},          {"main:tulip", "main:sand", false},
        {"main:tulip", "main:farmland", false},       {"main:tulip", nullptr, false},
        {"main:tallGrass", "main:stone", true},       {"main:tallGrass", "main:sand", true},
        {"main:tallGrass", "main:farmland", true},
    };
    world->holdOtherChunks();
    int x = -15;
    for (const Case& c : cases) {
        SCOPED_TRACE(formatString("$+ on $+", c.plant, c.below ? c.below : "an unloaded cell"));
        // The lowest held cells sit above a chunk nobody holds.
        Position at = c.below ? Position(x, 0, 0) : Position(x, 0, -16);
        if (c.below) world->set(at - Position(0, 0, 1), c.below);
        EXPECT_EQ(world->place(at, c.plant), c.placed);
        // Sprites are not loaded here, so a plant counts as opaque: the grass
        // under it turns to dirt at once and the plant breaks. Only the
        // verdict is checked on grass.
        if (c.below && std::string(c.below) == "main:grass") {
            x += 2;
            continue;
        }
        EXPECT_EQ(world->nameAt(at), c.placed ? c.plant : (c.below ? "main:air" : "main:stone"));
        EXPECT_EQ(world->metaAt(at), 0);
        x += 2;
    }
}

// Any change of the cell below breaks the plant with its drops, whatever
// the new block; changes beside or above leave it alone.
TEST_F(SmallPlantsTest, BreakOnlyWhenTheCellBelowChanges) {
    struct Case {
        const char* plant;
        Position neighbor; // relative to the plant
        const char* newBlock;
        bool broken;
    };
    const Case cases[] = {
        {"main:tulip", {0, 0, -1}, "main:grass", true}, // dirt turning into grass
        {"main:tulip", {0, 0, -1}, "main:dirt", true},  // replaced by the same kind
        {"main:tulip", {1, 0, 0}, "main:stone", false},
        {"main:tulip", {0, -1, 0}, "main:stone", false},
        {"main:tulip", {0, 0, 1}, "main:stone", false},
        {"main:oysterMushroom", {0, 0, -1}, "main:air", true},
        {"main:oysterMushroom", {-1, 0, 0}, "main:stone", false},
        {"main:tallGrass", {0, 0, -1}, "main:waterBlock", true},
        {"main:tallGrass", {0, 1, 0}, "main:stone", false},
    };
    int x = -14;
    for (const Case& c : cases) {
        SCOPED_TRACE(formatString("$+, neighbour $+ $+ $+ becomes $+", c.plant, c.neighbor.x, c.neighbor.y,
                                  c.neighbor.z, c.newBlock));
        Position at(x, 4, 0);
        world->set(at - Position(0, 0, 1), "main:dirt");
        ASSERT_TRUE(world->place(at, c.plant));
        world->takeDrops();
        world->set(at + c.neighbor, c.newBlock);
        EXPECT_EQ(world->nameAt(at), c.broken ? "main:air" : c.plant);
        std::vector<ItemStack> drops = world->takeDrops();
        if (c.broken && std::string(c.plant) != "main:tallGrass") {
            ASSERT_EQ(drops.size(), 1u);
            EXPECT_EQ(drops[0].getBlock(), &blockRegistry.getBlockByName(c.plant)) << "drops itself";
            EXPECT_EQ(drops[0].getStackSize(), 1);
        } else if (!c.broken) {
            EXPECT_TRUE(drops.empty());
        }
        x += 3;
    }
}

// Broken tall grass yields a wheat-seeds block item about 30 times in 100
// and nothing otherwise; the other plants always drop themselves.
TEST_F(SmallPlantsTest, TallGrassSometimesYieldsSeeds) {
    int seeds = 0;
    const int tries = 400;
    for (int i = 0; i < tries; ++i) {
        Position at(-15 + i % 30, -15 + i / 30, 0);
        world->set(at, "main:tallGrass");
        world->breakBlock(at, true);
        for (const ItemStack& drop : world->takeDrops()) {
            EXPECT_EQ(drop.getBlock(), &blockRegistry.getBlockByName("main:wheatSeeds"));
            EXPECT_EQ(drop.getStackSize(), 1);
            ++seeds;
        }
    }
    EXPECT_GT(seeds, tries * 20 / 100);
    EXPECT_LT(seeds, tries * 40 / 100);

    for (const char* plant : {"main:tulip", "main:oysterMushroom"}) {
        std::vector<ItemStack> out;
        blockRegistry.getBlockByName(plant).getHarvestedStacks(*world, Position(0, 0, 0), out);
        ASSERT_EQ(out.size(), 1u) << plant;
        EXPECT_EQ(out[0].getBlock(), &blockRegistry.getBlockByName(plant));
    }
}

} // namespace
