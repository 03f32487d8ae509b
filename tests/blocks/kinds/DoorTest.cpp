/*
 * Checks a door three cells high whose whole state sits in the meta of its cells: segment, closing
 * side and whether it is open. The first test reads names and boxes from a door outside any world.
 * The others place doors in a loaded world and then click, break or collide with them through the
 * block in a cell. They compare the metas of the three cells from the bottom up, because an action
 * on one cell has to reach the other two.
 */
#include <gtest/gtest.h>

#include "blocks/BlockAtlas.h"
#include "blocks/kinds/Door.h"
#include "core/Bitmap.h"
#include "core/VoxelSprite.h"
#include "support/AssetFixture.h"
#include "blocks/kinds/Tulip.h"
#include "core/Log.h"
#include "support/KindWorld.h"
#include "support/LogCapture.h"
#include "support/SpriteFixtures.h"

namespace {

using Boxes = std::vector<BoundingBox<double>>;

// Every meta's state: its name, and one panel three eighths thick along the
// closing side while closed and a quarter turn on while open; segment 3 is
// the empty state.
TEST(DoorTest, StatesFollowTheMeta) {
    testutil::AssetFixture tree;
    testutil::LogCapture log;
    Door door("main:oakDoor");
    testutil::loadSprites(door);

    // The index is the number of the side the panel lies along, in the order west, east, south,
    // north. The closed cases use the panel of their closing side. The open ones use west to
    // south, east to north, south to east and north to west.
    const Boxes panel[4] = {
        {{0, 0, 0, 0.375, 1, 1}}, // West
        {{0.625, 0, 0, 1, 1, 1}}, // East
        {{0, 0, 0, 1, 0.375, 1}}, // South
        {{0, 0.625, 0, 1, 1, 1}}, // North
    };
    struct Case {
        uint8_t meta;
        const char* state;
        Boxes boxes;
    };
    // Bits 0 and 1 hold the segment, bits 2 and 3 the closing side and bit 4 is set while open. So
    // 0x16 is 16 + 4 * 1 + 2: an open door of side 1, segment 2, named open12, with its panel
    // turned from east to north.
    const std::vector<Case> cases = {
        {0x00, "closed00", panel[0]},  {0x01, "closed01", panel[0]},  {0x02, "closed02", panel[0]},
        {0x03, "", {}},                {0x04, "closed10", panel[1]},  {0x09, "closed21", panel[2]},
        {0x0C, "closed30", panel[3]},  {0x0D, "closed31", panel[3]},  {0x0E, "closed32", panel[3]},
        {0x10, "open00", panel[2]},    {0x16, "open12", panel[3]},    {0x18, "open20", panel[1]},
        {0x1C, "open30", panel[0]},    {0x1D, "open31", panel[0]},    {0x1E, "open32", panel[0]},
        {0x1F, "", {}},
    };
    // Two positions times four sides times four segment values; the unused segment 3 keeps its
    // slots so that a meta indexes the list directly.
    ASSERT_EQ(door.getStateNames().size(), 32u);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.meta));
        EXPECT_EQ(door.getStateNames()[c.meta], c.state);
        EXPECT_EQ(door.getStateBoxes(c.meta), c.boxes);
    }
    // 0x1D is 16 + 4 * 3 + 1: open, closing side 3, segment 1.
    EXPECT_EQ(Door::metaGetSegment(0x1D), 1);
    EXPECT_EQ(Door::metaGetClosingSide(0x1D), 3);
    EXPECT_TRUE(Door::metaIsOpen(0x1D));
    EXPECT_FALSE(Door::metaIsOpen(0x0D));
    EXPECT_EQ(door.getDisplayName(), "Oak door");
    EXPECT_EQ(door.getHardness(), 90);
    EXPECT_TRUE(door.canManuallyDig());
}

} // namespace

namespace {

using Position = Block::Position;
using testutil::KindWorld;


// Gives each test a fresh world with a player in it, and makes sure the door and the tulip are
// registered before that world is built.
class DoorWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::init(dir.file("test.log"));
        testutil::KindCatalogue::ensure<Door>("main:oakDoor");
        testutil::KindCatalogue::ensure<Tulip>("main:tulip");
        KindWorld::loadSprites(blockRegistry.getBlockByName("main:oakDoor"));
        world = std::make_unique<KindWorld>(dir.file("doors.kelmorvane"));
        ASSERT_TRUE(world->isReady());
        player = world->addPlayer();
    }
    void TearDown() override {
        // The player was added to this world, so the test's hold on it is dropped before the world
        // is destroyed.
        player.reset();
        world.reset();
    }
    std::vector<int> metasAt(Position bottom) {
        return {world->metaAt(bottom), world->metaAt(bottom + Position(0, 0, 1)),
                world->metaAt(bottom + Position(0, 0, 2))};
    }
    std::vector<std::string> statesAt(Position bottom) {
        auto& door = static_cast<Door&>(blockRegistry.getBlockByName("main:oakDoor"));
        std::vector<std::string> states;
        // A meta beyond the state list makes at() throw, which fails the test instead of reading
        // past the end.
        for (int meta : metasAt(bottom)) states.push_back(door.getStateNames().at(meta));
        return states;
    }

    testutil::TempDir dir;
    testutil::KindCatalogue catalogue;
    std::unique_ptr<KindWorld> world;
    std::shared_ptr<Player> player;
};

// A door placed by an actor looking north closes to the north in all three
// cells; any cell opens and closes the whole door, whatever is held.
TEST_F(DoorWorldTest, MetasAcrossTheThreeCells) {
    Position bottom(2, 2, 0);
    testutil::TestActor north(Side::North);
    ASSERT_TRUE(world->place(north, bottom, "main:oakDoor", Side::Bottom));
    // North is side 3, so the bottom cell holds 3 * 4 = 12 and the cells above add their segment,
    // 1 and 2.
    EXPECT_EQ(metasAt(bottom), (std::vector<int>{12, 13, 14}));
    EXPECT_EQ(statesAt(bottom), (std::vector<std::string>{"closed30", "closed31", "closed32"}));

    // The steps build on one another: each click flips bit 4 in all three cells, 12 to 28 and
    // back, so the door ends up open after the third. The clicked segment differs every time, as
    // does what is held: nothing, a screwdriver, a stick.
    struct Step {
        int clickedSegment;
        const char* held;
        std::vector<int> metas;
    };
    const Step steps[] = {
        {1, nullptr, {28, 29, 30}},
        {2, "main:screwdriver", {12, 13, 14}},
        {0, "main:stick", {28, 29, 30}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.clickedSegment);
        player->selectedStack() = s.held ? ItemStack(s.held, 1) : ItemStack();
        Position clicked = bottom + Position(0, 0, s.clickedSegment);
        world->getBlockAt(clicked)->onInteract(*world, *player, clicked, Side::South, RGBABytes{});
        EXPECT_EQ(metasAt(bottom), s.metas);
    }
    EXPECT_EQ(statesAt(bottom), (std::vector<std::string>{"open30", "open31", "open32"}));
    EXPECT_EQ(player->selectedStack().getStackSize(), 1) << "the held item plays no part";

    // The three sides not covered above. Their numbers 0, 1 and 2 put the doors at x = -12, -9 and
    // -6, so that no two of them touch.
    for (Side facing : {Side::West, Side::East, Side::South}) {
        Position at(-12 + 3 * facing.asNumber(), -6, 0);
        testutil::TestActor actor(facing);
        ASSERT_TRUE(world->place(actor, at, "main:oakDoor", Side::Bottom));
        int f = facing.asNumber() << 2;
        EXPECT_EQ(metasAt(at), (std::vector<int>{f, f | 1, f | 2}));
    }
}

// The bottom cell and the two above must each take a placed block: only air
// and fluids do, and a cell that is not loaded does not.
TEST_F(DoorWorldTest, PlacementNeedsThreeFreeCells) {
    struct Case {
        const char* cells[3]; // from the bottom; null leaves air
        int z;
        bool placed;
    };
    const Case cases[] = {
        {{nullptr, nullptr, nullptr}, 0, true},
        {{"main:waterBlock", "main:waterBlock", "main:waterBlock"}, 0, true},
        {{nullptr, "main:stone", nullptr}, 0, false},
        {{nullptr, nullptr, "main:stone"}, 0, false},
        {{nullptr, nullptr, "main:tulip"}, 0, false},
        {{"main:stone", nullptr, nullptr}, 0, false},
        {{nullptr, nullptr, nullptr}, 14, false}, // the top cell's chunk is not loaded
    };
    // Has to come before the placements: the last case starts at z = 14, so its top cell is at z =
    // 16, in a chunk that must stay unloaded.
    world->holdOtherChunks();
    int x = -14;
    for (const Case& c : cases) {
        SCOPED_TRACE(formatString("x $+", x));
        Position bottom(x, 8, c.z);
        // Taken after the case's blocks are set, so a refused placement must leave every readable
        // cell as it was, with no partial door.
        std::vector<std::string> before;
        // The top cell of the last case cannot be set or compared, so just the two loaded cells
        // below it are looked at.
        int known = c.z == 14 ? 2 : 3;
        for (int i = 0; i < known; ++i) {
            if (c.cells[i]) world->set(bottom + Position(0, 0, i), c.cells[i]);
            before.push_back(world->nameAt(bottom + Position(0, 0, i)));
        }
        EXPECT_EQ(world->place(bottom, "main:oakDoor", Side::Bottom), c.placed);
        for (int i = 0; i < known; ++i) {
            EXPECT_EQ(world->nameAt(bottom + Position(0, 0, i)), c.placed ? "main:oakDoor" : before[i]) << i;
        }
        // Gives every case its own column, from x = -14 to x = 4, so a door placed earlier cannot
        // get in the way.
        x += 3;
    }
}

// Removing any cell removes the whole door, and only the broken cell drops
// an item.
TEST_F(DoorWorldTest, BreakingOneCellRemovesTheDoor) {
    for (int broken = 0; broken < 3; ++broken) {
        SCOPED_TRACE(broken);
        // The doors stand at x = -10, -6 and -2, broken at the bottom, middle and top cell in
        // turn.
        Position bottom(-10 + 4 * broken, 0, 0);
        ASSERT_TRUE(world->place(bottom, "main:oakDoor", Side::Bottom));
        world->breakBlock(bottom + Position(0, 0, broken), true);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(world->nameAt(bottom + Position(0, 0, i)), "main:air") << i;
        std::vector<ItemStack> drops = world->takeDrops();
        // One stack in every round means that the other two cells drop nothing, and that takeDrops
        // leaves nothing behind for the next round.
        ASSERT_EQ(drops.size(), 1u);
        EXPECT_EQ(drops[0].getBlock(), &blockRegistry.getBlockByName("main:oakDoor"));
        EXPECT_EQ(drops[0].getStackSize(), 1);
    }
}

// A closed door stops what overlaps its panel, an open one nothing.
TEST_F(DoorWorldTest, CollisionsWhileClosedOnly) {
    Position bottom(0, -10, 0);
    testutil::TestActor north(Side::North);
    ASSERT_TRUE(world->place(north, bottom, "main:oakDoor", Side::Bottom));
    // One block object serves all three cells; the position passed to it tells which cell is
    // meant.
    Block& door = *world->getBlockAt(bottom);
    // The y values count from the south edge of the door's cell, while x and z stay inside the
    // cell. The closed north panel starts at y = 0.625, so a box from 0.7 to 0.9 overlaps it and
    // one from 0.1 to 0.5 ends short of it.
    auto box = [&](double y0, double y1, int z) {
        return BoundingBox<fixed>(fixed(0.1), fixed(-10 + y0), fixed(z + 0.2), fixed(0.9), fixed(-10 + y1),
                                  fixed(z + 0.8));
    };
    struct Case {
        bool open;
        double y0, y1;
        bool stopped;
    };
    // While open, the panel is drawn along the west side up to x = 0.375, and the box starts at x
    // = 0.1. The open cases therefore overlap the drawn panel and still must not be stopped.
    const Case cases[] = {
        {false, 0.7, 0.9, true},  // in the north panel
        {false, 0.1, 0.5, false}, // beside it
        {true, 0.7, 0.9, false},
        {true, 0.0, 1.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(formatString("$+ $+-$+", c.open, c.y0, c.y1));
        bool isOpen = Door::metaIsOpen(uint8_t(world->metaAt(bottom)));
        // A click toggles, so it is made just when the door is not yet in the wanted position;
        // over these cases that is once, before the third.
        if (isOpen != c.open) door.onInteract(*world, *player, bottom, Side::South, RGBABytes{});
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(door.isIntersectedBy(*world, bottom + Position(0, 0, i), box(c.y0, c.y1, i)), c.stopped) << i;
    }
}

// A door cell without the rest of its door opens alone: the blocks where its
// other cells would be keep their metas.
TEST_F(DoorWorldTest, ALoneCellLeavesOtherBlocksAlone) {
    Position at(6, 6, 0);
    world->set(at + Position(0, 0, 1), "main:stoneMarble", 0);
    world->set(at + Position(0, 0, 2), "main:stoneMarble", 0);
    // Meta 12 is the bottom segment of a closed north door, set by itself with marble where
    // segments 1 and 2 belong. Flipping bit 4 there without looking at the block would turn the
    // marble's meta 0 into 16.
    world->set(at, "main:oakDoor", 12);
    world->getBlockAt(at)->onInteract(*world, *player, at, Side::South, RGBABytes{});
    EXPECT_EQ(world->metaAt(at), 28);
    EXPECT_EQ(world->metaAt(at + Position(0, 0, 1)), 0);
    EXPECT_EQ(world->metaAt(at + Position(0, 0, 2)), 0);
    world->breakBlock(at, true);
    // Breaking the cell must check its neighbours in the same way, or the marble would vanish with
    // it.
    EXPECT_EQ(world->nameAt(at + Position(0, 0, 1)), "main:stoneMarble");
}

} // namespace
