#include "blocks/kinds/FluidBlock.h"

#include <gtest/gtest.h>

#include <map>

#include "blocks/BlockAtlas.h"
#include "core/Bitmap.h"
#include "core/Log.h"
#include "core/VoxelSprite.h"
#include "support/AssetFixture.h"
#include "support/BlockWorld.h"
#include "support/EmptyWorld.h"
#include "support/TestUtil.h"

namespace {

using Position = Block::Position;

struct Cell {
    Position p;
    std::string name;
    int meta = 0;
};

const std::string water = "main:waterBlock";
const std::string air = "main:air";
const std::string rock = "test:rock";

// Rock on the four horizontal sides of each cell, where no cell of the list is.
std::vector<Cell> walledIn(std::vector<Cell> cells) {
    std::vector<Cell> out = cells;
    for (const Cell& cell : cells) {
        for (Side side : {Side::West, Side::East, Side::South, Side::North}) {
            Position n = cell.p + side.out();
            bool taken = false;
            for (const Cell& other : cells) taken = taken || other.p == n;
            for (const Cell& other : out) taken = taken || other.p == n;
            if (!taken) out.push_back({n, rock, 0});
        }
    }
    return out;
}

class FluidBlockTest : public ::testing::Test {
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

    // A new world of rock below z = 0 in a store of its own, two chunks
    // loaded: the cells of x and y 0 to 15 from z = -16 to 15 (x = 16 stays unloaded).
    void open() {
        world.reset();
        world = std::make_unique<testutil::BlockWorld>(dir.file("world" + std::to_string(worlds++)),
                                                       testutil::groundOf(rock, held, 16));
        ASSERT_TRUE(world->load({0, 0, -16}, {15, 15, 15}));
    }

    void place(const std::vector<Cell>& cells) {
        for (const Cell& cell : cells) world->put(cell.p, cell.name, static_cast<uint8_t>(cell.meta));
    }
    // Units of fluid in the cells [min, max].
    int unitsIn(Position min, Position max) {
        int units = 0;
        for (int x = min.x; x <= int(max.x); ++x)
            for (int y = min.y; y <= int(max.y); ++y)
                for (int z = min.z; z <= int(max.z); ++z)
                    if (world->nameAt({x, y, z}) == water) units += world->metaAt({x, y, z}) + 1;
        return units;
    }

    testutil::TempDir dir;
    testutil::ScopedCatalogue catalogue;
    // The chunks of x = 16 do not finish loading while it is set.
    std::shared_ptr<std::atomic<bool>> held = std::make_shared<std::atomic<bool>>(true);
    std::unique_ptr<testutil::BlockWorld> world;
    int worlds = 0;
};

// Woken by its signal, a cell falls, levels, pulls and spreads one unit at a
// time until nothing more moves.
TEST_F(FluidBlockTest, CellsSettleByTheirSignals) {
    const Position p{4, 4, 0}, up{4, 4, 1}, w{3, 4, 0}, e{5, 4, 0}, s{4, 3, 0}, n{4, 5, 0};
    struct Case {
        const char* what;
        std::vector<Cell> before;
        std::vector<Position> woken;
        std::vector<Cell> after;
    };
    const std::vector<Case> cases = {
        {"one unit above air falls and leaves air", {{up, water, 0}}, {up}, {{up, air, 0}, {p, water, 0}}},
        {"one unit beside air stays", {{p, water, 0}}, {p}, {{p, water, 0}, {w, air, 0}, {e, air, 0}}},
        {"six units spread west, east, north, south, one per sink step",
         {{p, water, 5}},
         {p},
         {{p, water, 1}, {w, water, 0}, {e, water, 0}, {n, water, 0}, {s, water, 0}}},
        {"west taken: east first", {{p, water, 1}, {w, rock, 0}}, {p}, {{p, water, 0}, {e, water, 0}, {n, air, 0}}},
        {"west and east taken: north", {{p, water, 1}, {w, rock, 0}, {e, rock, 0}}, {p},
         {{p, water, 0}, {n, water, 0}, {s, air, 0}}},
        {"west, east and north taken: south", {{p, water, 1}, {w, rock, 0}, {e, rock, 0}, {n, rock, 0}}, {p},
         {{p, water, 0}, {s, water, 0}}},
        {"a full cell pulls nothing and the fluid above it stays",
         walledIn({{p, water, 255}, {up, water, 10}}),
         {p, up},
         {{p, water, 255}, {up, water, 10}}},
        {"nothing flows up", walledIn({{p, water, 255}}), {p}, {{p, water, 255}, {up, air, 0}}},
        {"metas 3 and 4 side by side keep their units", walledIn({{p, water, 3}, {e, water, 4}}), {p, e},
         {{p, water, 3}, {e, water, 4}}},
        {"metas 3 and 5 side by side level out", walledIn({{p, water, 3}, {e, water, 5}}), {p, e},
         {{p, water, 4}, {e, water, 4}}},
        {"fluid above is pulled down while there is room", walledIn({{p, water, 250}, {up, water, 3}}), {up, p},
         {{p, water, 254}, {up, air, 0}}},
    };
    for (const Case& c : cases) {
        open();
        place(c.before);
        for (const Position& at : c.woken) world->sendSignal(at, 0, 1);
        ASSERT_GE(world->settle(), 0) << c.what;
        for (const Cell& cell : c.after) {
            EXPECT_EQ(world->nameAt(cell.p), cell.name) << c.what << " at " << cell.p.x << "," << cell.p.y << "," << cell.p.z;
            EXPECT_EQ(world->metaAt(cell.p), cell.meta) << c.what << " at " << cell.p.x << "," << cell.p.y << "," << cell.p.z;
        }
    }
}

// A change beside a cell moves fluid at once, without waiting for a signal:
// into a freed cell below always, sideways only with two or more units.
TEST_F(FluidBlockTest, FreedNeighboursTakeOneUnitAtOnce) {
    const Position p{4, 4, 1}, below{4, 4, 0}, w{3, 4, 1};
    struct Case {
        const char* what;
        std::vector<Cell> before;
        Position freed;
        std::vector<Cell> after;
    };
    const std::vector<Case> cases = {
        {"one unit falls into the freed cell below", {{p, water, 0}, {below, rock, 0}}, below,
         {{p, air, 0}, {below, water, 0}}},
        {"three units give one to the freed cell beside", {{p, water, 2}, {below, rock, 0}, {w, rock, 0}}, w,
         {{p, water, 1}, {w, water, 0}}},
        {"one unit does not flow sideways", {{p, water, 0}, {below, rock, 0}, {w, rock, 0}}, w,
         {{p, water, 0}, {w, air, 0}}},
    };
    for (const Case& c : cases) {
        open();
        place(c.before);
        ASSERT_TRUE(world->setBlockAt(c.freed, air, 0, true)) << c.what;
        for (const Cell& cell : c.after) {
            EXPECT_EQ(world->nameAt(cell.p), cell.name) << c.what;
            EXPECT_EQ(world->metaAt(cell.p), cell.meta) << c.what;
        }
    }
}

// Poured into a walled basin, fluid keeps every unit while it falls,
// spreads and levels: a cell that has emptied takes no further units.
TEST_F(FluidBlockTest, UnitsAreKeptWhileFluidSettles) {
    std::vector<Cell> basin;
    for (int x = 3; x <= 9; ++x)
        for (int y = 3; y <= 7; ++y)
            for (int z = 0; z <= 3; ++z)
                if (x == 3 || x == 9 || y == 3 || y == 7) basin.push_back({{x, y, z}, rock, 0});
    place(basin);
    place({{{5, 5, 3}, water, 0}, {{6, 5, 3}, water, 40}, {{4, 4, 1}, water, 7}, {{8, 6, 0}, water, 200}});
    const Position min{4, 4, 0}, max{8, 6, 3};
    int units = unitsIn(min, max);
    for (int x = 4; x <= 8; ++x)
        for (int y = 4; y <= 6; ++y)
            for (int z = 0; z <= 3; ++z)
                if (world->nameAt({x, y, z}) == water) world->sendSignal({x, y, z}, 0, 1);
    ASSERT_GE(world->settle(), 0);
    EXPECT_EQ(unitsIn(min, max), units);
    for (int x = 4; x <= 8; ++x)
        for (int y = 4; y <= 6; ++y) {
            EXPECT_EQ(world->nameAt({x, y, 3}), air);
            for (int z = 0; z <= 3; ++z) {
                if (world->nameAt({x, y, z}) == air) {
                    EXPECT_EQ(world->metaAt({x, y, z}), 0);
                }
            }
        }
}

// A neighbour in a chunk that is not loaded holds the cell back one step at a time.
TEST_F(FluidBlockTest, AnUnloadedNeighbourPostponesTheCell) {
    const Position edge{15, 4, 0};
    place({{edge, water, 5}});
    world->sendSignal(edge, 0, 1);
    for (int step = 1; step <= 5; ++step) {
        world->step();
        EXPECT_EQ(world->metaAt(edge), 5) << step;
        EXPECT_EQ(world->nameAt({14, 4, 0}), air) << step;
        ASSERT_EQ(world->getPendingSignals().size(), 1u) << step;
        EXPECT_EQ(world->getPendingSignals().begin()->first, world->getWorldTime()) << "due at the next step";
    }
    // Once the chunk is there the cell spreads.
    held->store(false);
    ASSERT_TRUE(world->load({16, 0, -16}, {31, 15, 15}));
    ASSERT_GE(world->settle(), 0);
    EXPECT_EQ(world->nameAt({14, 4, 0}), water);
    EXPECT_EQ(world->nameAt({16, 4, 0}), water);
}

// Placing a cell wakes it one step later.
TEST_F(FluidBlockTest, APlacedCellIsWokenNextStep) {
    const Position p{4, 4, 0};
    ASSERT_TRUE(world->setBlockAt(p, water, 3, true));
    const auto& pending = world->getPendingSignals();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending.begin()->first, world->getWorldTime() + 1);
    EXPECT_EQ(pending.begin()->second, (std::vector<LocalWorld::ScheduledSignal>{{4, 4, 0, 0}}));
}

class FluidBlockLookTest : public ::testing::Test {
protected:
    void SetUp() override { Log::init(dir.file("test.log")); }
    testutil::TempDir dir;
    testutil::AssetFixture assets;
    testutil::ScopedCatalogue catalogue;
};

// Metas 0 to 31 draw a layer one voxel high, 32 to 63 two, ..., 224 to 255 the full cell.
TEST_F(FluidBlockLookTest, TheMetaChoosesOneOfEightLayers) {
    assets.png("blocktex/fluid/water.png", 8, 8, std::vector<std::string>(8, "########"));
    auto& block = static_cast<FluidBlock&>(blockRegistry.getBlockByName(water));
    BlockAtlas atlas;
    Bitmap icon(glm::uvec2(8, 8));
    VoxelSprite iconSprite(glm::ivec3(8, 8, 8));
    block.loadBlockSprites(atlas, icon, iconSprite);
    testutil::EmptyWorld noWorld;
    std::map<uint32_t, int> firstMetaOf;
    for (int meta = 0; meta < 256; ++meta) {
        Position at{0, 0, 0};
        uint32_t sprite = block.getBlockSprite(at, static_cast<uint8_t>(meta), noWorld);
        firstMetaOf.emplace(sprite, meta);
        EXPECT_EQ(sprite, block.getBlockSprite(at, static_cast<uint8_t>(meta / 32 * 32), noWorld)) << meta;
    }
    EXPECT_EQ(firstMetaOf.size(), 8u);
    EXPECT_EQ(FluidBlock::getLayerHeight(31), 1);
    EXPECT_EQ(FluidBlock::getLayerHeight(32), 2);
    EXPECT_EQ(FluidBlock::getLayerHeight(255), 8);
}

} // namespace
