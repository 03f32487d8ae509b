// The golden trees below were computed independently of this code by
// tests/worldgen/decoration_golden.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <unistd.h>

#include "World/Chunk.h"
#include "support/WorldgenFixtures.h"
#include "worldgen/Boulder.h"
#include "worldgen/DecorationGenerator.h"
#include "worldgen/MantleGenerator.h"
#include "worldgen/OilReservoir.h"
#include "worldgen/PineTree.h"
#include "worldgen/SurvivalWorldGenerator.h"
#include "worldgen/TerrainGenerator.h"
#include "worldgen/Tree.h"
#include "worldgen/TunnelGenerator.h"
#include "worldgen/UndergroundGenerator.h"

namespace {

using Key = std::tuple<int, int, int>;

// Keeps the last block put at each position.
struct RecordingSculptor : ISculptor {
    // Keyed by x, y and z, each cell holds a block name and its meta; a second put at a position
    // replaces the first, so the map ends as a chunk would that got the puts in the same order.
    std::map<Key, std::pair<std::string, uint8_t>> cells;
    void place(const World::Position& p, const std::string& name, uint8_t meta) override {
        cells[{int(p.x), int(p.y), int(p.z)}] = {name, meta};
    }
    // Gives 0 both for a cell put with meta 0 and for one never put, so a check on it needs a
    // check of the name beside it.
    uint8_t metaAt(int x, int y, int z) const {
        auto found = cells.find({x, y, z});
        return found == cells.end() ? 0 : found->second.second;
    }
    // The empty string means that nothing was put there, which differs from a put "main:air".
    std::string at(int x, int y, int z) const {
        auto found = cells.find({x, y, z});
        return found == cells.end() ? "" : found->second.first;
    }
    int count(const std::string& name) const {
        return static_cast<int>(std::count_if(cells.begin(), cells.end(), [&](auto& c) { return c.second.first == name; }));
    }
};

// Offsets within radius r of a centre.
int ballSize(int r) {
    // Counts lattice points by trying the whole cube around the ball: radius 0 gives 1, radius 1
    // gives 7, radius 2 gives 33.
    int n = 0;
    for (int z = -r; z <= r; ++z)
        for (int y = -r; y <= r; ++y)
            for (int x = -r; x <= r; ++x) n += x * x + y * y + z * z <= r * r;
    return n;
}

TEST(DecorationShapesTest, TreeShapesPutTrunkThroughCanopy) {
    // Fractions pick the sizes between the bounds: 0 the first, 1 the second.
    const struct {
        const Tree::Sculpture* shape;
        float canopy, trunk;
        // The sizes expected from the fractions, cut down to whole numbers. For the oak at 4/3 the
        // canopy is 2 + 4/3 × 2 = 4.67, so 4, and the trunk 3 + 4/3 × 10 = 16.33, so 16.
        int size, height;
    } cases[] = {
        {&Tree::oak, 0, 0, 2, 3},      {&Tree::oak, 1, 1, 4, 13},   {&Tree::oak, 0.5f, 0.5f, 3, 8},
        {&Tree::birch, 0.99f, 0, 3, 10}, {&Tree::maple, 0.5f, 0.25f, 5, 7}, {&Tree::rubber, 0, 0.99f, 2, 16},
        {&Tree::cactus, 0.99f, 0.5f, 0, 3}, {&Tree::cactus, 1, 1, 1, 5},
        // A sapling on rich farmland grows up to a third past the second bound.
        {&Tree::oak, 4.0f / 3, 4.0f / 3, 4, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape->getName() + " " + std::to_string(c.canopy) + " " + std::to_string(c.trunk));
        RecordingSculptor s;
        c.shape->build(s, c.canopy, c.trunk, GeneratorNode(5), {100, -20, 10});
        // The trunk runs from the base through the canopy's centre, height + size logs in all. The
        // first oak has 3 + 2 = 5 logs, at z 10 to 14.
        int top = 10 + c.height + c.size - 1;
        for (int z = 10; z <= top; ++z) {
            EXPECT_EQ(s.at(100, -20, z), c.shape->trunkBlock) << z;
            EXPECT_EQ(s.metaAt(100, -20, z), 1) << z;
        }
        EXPECT_EQ(s.at(100, -20, 9), "");
        // With the column checked above, this count rules out logs anywhere else.
        EXPECT_EQ(s.count(c.shape->trunkBlock), c.height + c.size);
        // Air as canopy block marks a shape without leaves. The count of cells shows that not even
        // air is put around the trunk, as that would overwrite what stands there.
        if (c.shape->canopyBlock == "main:air") {
            // A cactus is its trunk alone.
            EXPECT_EQ(s.cells.size(), static_cast<size_t>(c.height + c.size));
            continue;
        }
        // A ball of leaves around the top of the trunk, the trunk keeping its
        // column below and at the top.
        int trunkInBall = std::min(c.size, c.height + c.size - 1) + 1;
        // The ball is centred on the top log, so the trunk takes the centre and up to size cells
        // below it. The first oak has 33 cells in its ball, 3 of them logs, which leaves 30
        // leaves.
        EXPECT_EQ(s.count(c.shape->canopyBlock), ballSize(c.size) - trunkInBall);
        EXPECT_EQ(s.at(100 + c.size, -20, top), c.shape->canopyBlock);
        EXPECT_EQ(s.at(100, -20, top + c.size), c.shape->canopyBlock);
        // One step aside from the ball's outermost cell is already outside: size² + 1 is more than
        // size².
        EXPECT_EQ(s.at(100 + c.size, -20 + 1, top), "");
    }
}

TEST(DecorationShapesTest, AppleTreesHangFruitUnderAFlatCanopyNeverOnTheTrunk) {
    // Gathers the numbers of fruits seen over the 200 seeds, so that the spread of the draws can
    // be checked after the loop.
    std::set<int> counts;
    for (uint64_t seed = 0; seed < 200; ++seed) {
        RecordingSculptor s;
        Tree::apple.build(s, 0.5f, 0.5f, GeneratorNode(seed), {0, 0, 0});
        // size 3, height 6: two layers at z 8 and 9, fruit at z 7.
        int fruits = 0;
        for (auto& [key, cell] : s.cells) {
            auto [x, y, z] = key;
            if (cell.first == "main:appleFruit") {
                ++fruits;
                EXPECT_EQ(z, 7);
                EXPECT_TRUE(std::abs(x) <= 3 && std::abs(y) <= 3);
                // At z 7 the trunk column holds a log, so a fruit put there would cut the trunk.
                EXPECT_FALSE(x == 0 && y == 0) << seed;
            } else if (cell.first == "main:leaves") {
                EXPECT_TRUE((z == 8 && std::abs(x) <= 3 && std::abs(y) <= 3) ||
                            (z == 9 && std::abs(x) <= 2 && std::abs(y) <= 2));
            } else {
                // Whatever is neither fruit nor leaf must be the trunk: 9 logs at z 0 to 8, size 3
                // + height 6.
                EXPECT_EQ(cell.first, "main:appleLog");
                EXPECT_TRUE(x == 0 && y == 0 && z >= 0 && z <= 8);
            }
        }
        // The lower layer is 7 × 7 and the upper 5 × 5; the top log at z 8 takes the middle of the
        // lower one, which leaves 73 leaves.
        EXPECT_EQ(s.count("main:leaves"), 49 + 25 - 1);
        EXPECT_LE(fruits, 4);
        counts.insert(fruits);
    }
    // Two to four drawn; one that lands on the trunk column is dropped (and
    // draws at the same cell merge).
    EXPECT_TRUE(counts.count(2) && counts.count(3) && counts.count(4));
}

TEST(DecorationShapesTest, PinesBouldersAndOilReservoirs) {
    // The expected sizes below are worked out from the same node values the shapes draw from, so a
    // change in which index a shape reads, or in its modulus, shows up here.
    for (uint64_t seed : {1ull, 2ull, 3ull, 77ull, 1234ull}) {
        SCOPED_TRACE(seed);
        GeneratorNode node(seed);
        {
            RecordingSculptor s;
            PineTree(7).build(s, node, {0, 0, 50});
            // Index 0 gives the height, 20 to 29 logs; index 2 the period, 3 or 4; index 1 the
            // number of periods in the crown, 3 to 5, so the crown is 9 to 20 deep.
            int height = static_cast<int>(node[0] % 10) + 20;
            int period = static_cast<int>(node[2] & 1) + 3;
            int crown = period * (static_cast<int>(node[1] % 3) + 3);
            EXPECT_EQ(s.count("main:pineLog"), height);
            // One leaf block caps the trunk, and nothing is put above it.
            EXPECT_EQ(s.at(0, 0, 50 + height), "main:leaves");
            EXPECT_EQ(s.at(0, 0, 50 + height + 1), "");
            for (int i = 0; i < height; ++i) {
                // The reach of a layer is its distance below the cap modulo the period, and -1
                // below the crown. With height 29, period 3 and crown 9, level 28 reaches 1, level
                // 27 reaches 2, level 26 is bare trunk, and from level 20 down there are no
                // leaves.
                int reach = height - i < crown ? (height - i) % period : -1;
                // Looks at the diagonal corner, which holds leaves because the layers are square.
                // At reach 0 the corner is the trunk itself, and at -1 it is a cell beside the
                // trunk that must be empty.
                EXPECT_EQ(s.at(reach, reach, 50 + i), reach > 0 ? "main:leaves" : reach == 0 ? "main:pineLog" : "")
                    << i;
                // The cell one past the reach must be empty; below the crown, where the reach is
                // -1, that is the cell next to the trunk.
                EXPECT_EQ(s.at(std::max(reach, 0) + 1, 0, 50 + i), "") << i;
            }
        }
        {
            RecordingSculptor s;
            Boulder().build(s, node, {0, 0, 0});
            // Bits 32 and 33 of the seed choose a radius from 2 to 5. The seeds listed above are
            // all below 2^32, so each gives radius 2 and 33 cells.
            int r = static_cast<int>((seed >> 32) & 3) + 2;
            EXPECT_EQ(static_cast<int>(s.cells.size()), ballSize(r));
            static const std::set<std::string> kinds = {"main:stone", "main:stoneCopperOre", "main:ironOre",
                                                        "main:stoneBasalt", "main:diamondOreX",
                                                        "main:uraniumOreMantle"};
            for (auto& [key, cell] : s.cells) {
                auto [x, y, z] = key;
                // The material is drawn per cell from its offset to the centre, so it doesn't
                // depend on the order of building. A negative sum wraps around to a large index:
                // offset (-1, 0, 0) reads index 2^64 - 1.
                uint64_t m = node[static_cast<uint64_t>(static_cast<int64_t>(x + 6 * y + 36 * z))] % 1000;
                EXPECT_TRUE(kinds.count(cell.first));
                // Of the 1000 values, 0 to 15 give copper ore, 16 to 30 one of the other kinds,
                // and the remaining 969 plain stone.
                EXPECT_EQ(cell.first == "main:stone", m > 30);
                EXPECT_EQ(cell.first == "main:stoneCopperOre", m <= 15);
            }
        }
    }
    RecordingSculptor s;
    OilReservoir(3).build(s, GeneratorNode(9), {10, 20, 5});
    // Six levels of oil, 4 x 4, in a box of sand one cell thick.
    EXPECT_EQ(s.count("main:oilBlock"), 96);
    // Each level of the box is 6 × 6 = 36 cells, and there are 7 levels: six with oil and the
    // floor. 252 cells less 96 of oil leave 156 of sand.
    EXPECT_EQ(s.count("main:sand"), 36 * 7 - 96);
    // The position given is one above the uppermost oil: oil lies at z 4 down to -1, the floor at
    // z -2, and the box has no lid, so z 5 stays untouched.
    EXPECT_EQ(s.at(10, 20, 4), "main:oilBlock");
    EXPECT_EQ(s.metaAt(10, 20, 4), 255);
    EXPECT_EQ(s.at(13, 23, -1), "main:oilBlock");
    EXPECT_EQ(s.at(10, 20, -2), "main:sand");
    EXPECT_EQ(s.at(14, 20, 0), "main:sand");
    EXPECT_EQ(s.at(10, 20, 5), "");
}

// Stands in where only the identity of a decoration matters; it builds nothing and its density is
// 0.
struct TestDecoration : Decoration {
    void build(ISculptor&, GeneratorNode, const World::Position&) const override {}
    double getAverageDensity(const TerrainGenerator::Cell&, GeneratorNode) const override { return 0; }
};

TEST(DecorationRegistryTest, ListsInKeyOrderAndRefusesADuplicateKey) {
    DecorationRegistry registry;
    auto a = std::make_shared<TestDecoration>(), b = std::make_shared<TestDecoration>(),
         c = std::make_shared<TestDecoration>();
    // Keys with the top bit set must sort after 5. A signed comparison would take them as negative
    // and put them first.
    registry.registerDecoration(0xF000000000000000ULL, a);
    registry.registerDecoration(5, b);
    registry.registerDecoration(0x8000000000000000ULL, c);
    // The list is read only after finish has been called.
    registry.finish();
    ASSERT_EQ(registry.getDecorations().size(), 3u);
    EXPECT_EQ(registry.getDecorations()[0], b);
    EXPECT_EQ(registry.getDecorations()[1], c);
    EXPECT_EQ(registry.getDecorations()[2], a);
    // The death test matches its pattern against standard error, so the child first sends its
    // standard output there; the message is then found whichever of the two it is written to.
    EXPECT_DEATH(
        {
            dup2(2, 1);
            DecorationRegistry twice;
            twice.registerDecoration(7, a);
            twice.registerDecoration(7, b);
        },
        "Attempting to register a decoration with duplicate key 7");
}

// Air goes first, at index 0, and the generator's own blocks follow in its order. Without them in
// the table the world could not give ids for the names the decorations put.
std::vector<std::string> decorationTable() {
    std::vector<std::string> names = {"main:air"};
    for (const std::string& name : SurvivalWorldGenerator::getBlockNames()) names.push_back(name);
    return names;
}

// A decoration reaching into a chunk from a neighbouring chunk column is
// clipped to it: a chunk holds exactly what building every decoration of the
// nine chunk columns whole, in order, over the earlier stages puts there.
TEST(DecorationGeneratorTest, ChunksHoldTheirShareOfWholeDecorations) {
    testutil::TableWorld world(decorationTable());
    SurvivalWorldGenerator generator(world, 42);
    DecorationGenerator& decorations = generator.getDecorations();
    // A placement names its decoration by the index in this list.
    const auto& list = decorations.getRegistry().getDecorations();
    // The first counts decorations that reach into the chunk from another column, the second cells
    // that lie outside the reach their decoration states.
    int crossing = 0, beyondReach = 0;
    for (glm::ivec3 origin : {glm::ivec3(0, 0, 0), glm::ivec3(0, 0, 16), glm::ivec3(-32, 48, 0),
                              glm::ivec3(160, -96, 16), glm::ivec3(64, 64, -16), glm::ivec3(304, 16, 32)}) {
        SCOPED_TRACE(testing::Message() << origin.x << ", " << origin.y << ", " << origin.z);
        Chunk chunk(nullptr, origin);
        generator.generateChunk(chunk);

        // The expected chunk passes through the stages one by one. Their order matters, as a later
        // stage may overwrite an earlier one: terrain, underground, tunnels, decorations, then the
        // mantle.
        Chunk expected(nullptr, origin);
        generator.getTerrain().generate(expected);
        generator.getUnderground().generate(expected);
        generator.getTunnels().generate(expected);
        RecordingSculptor whole;
        // Columns are visited by x, then y, and placements in list order. Where two decorations
        // overlap the later one wins, so another order here could give other blocks.
        for (int a : {-16, 0, 16})
            for (int b : {-16, 0, 16})
                for (const auto& p : decorations.getPlacements(origin.x + a, origin.y + b)) {
                    // Each decoration first gets a recorder of its own, so that its cells can be
                    // held against its own reach and chunk before they are merged into the whole.
                    RecordingSculptor one;
                    list[p.decoration]->build(one, GeneratorNode(p.seed), {p.x, p.y, p.z});
                    bool inside = false, outside = false;
                    const Decoration::Reach reach = list[p.decoration]->getReach();
                    for (auto& [key, cell] : one.cells) {
                        whole.cells[key] = cell;
                        auto [x, y, z] = key;
                        // Chunks out of a decoration's reach are not built.
                        if (std::abs(x - p.x) > reach.sideways || std::abs(y - p.y) > reach.sideways ||
                            z < p.z - reach.down || z > p.z + reach.up)
                            ++beyondReach;
                        bool in = x >= origin.x && x < origin.x + 16 && y >= origin.y && y < origin.y + 16 &&
                                  z >= origin.z && z < origin.z + 16;
                        (in ? inside : outside) = true;
                    }
                    // Adds 1 for a decoration with cells on both sides of the chunk's border that
                    // stands in a neighbouring column. One that merely sticks out above or below
                    // its own column's chunk doesn't count.
                    crossing += inside && outside && (p.x < origin.x || p.x >= origin.x + 16 || p.y < origin.y ||
                                                      p.y >= origin.y + 16);
                }
        for (auto& [key, cell] : whole.cells) {
            auto [x, y, z] = key;
            // Local coordinates run from 0 to 15; cells outside belong to other chunks and are
            // skipped, which is the clipping the generator must match.
            glm::ivec3 local(x - origin.x, y - origin.y, z - origin.z);
            if (local.x < 0 || local.y < 0 || local.z < 0 || local.x > 15 || local.y > 15 || local.z > 15) continue;
            expected.setBlockAndMeta(local, world.getBlockId(cell.first), cell.second);
        }
        // Comes after the decorations, so where both set a block the mantle's stays.
        MantleGenerator(generator).generate(expected);
        for (int z = 0; z < 16; ++z)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    ASSERT_EQ(chunk.getBlockAndMeta({x, y, z}), expected.getBlockAndMeta({x, y, z}))
                        << x << ", " << y << ", " << z;
    }
    // The sample holds decorations standing in one chunk column and reaching into another.
    EXPECT_GT(crossing, 0);
    // A single cell past the stated reach could be missing from a chunk that was skipped, leaving
    // the decoration cut off at the chunk border.
    EXPECT_EQ(beyondReach, 0);
}

// Copies the placements into tuples, which compare with == and stay valid after the generator has
// dropped the list they came from.
std::vector<std::tuple<int32_t, int32_t, int32_t, uint32_t, uint64_t>> fieldsOf(
    const std::vector<DecorationGenerator::Placement>& placements) {
    std::vector<std::tuple<int32_t, int32_t, int32_t, uint32_t, uint64_t>> fields;
    for (const auto& p : placements) fields.emplace_back(p.x, p.y, p.z, p.decoration, p.seed);
    return fields;
}

// The lists of chunk columns are kept for the columns last asked for and no
// more, one asked for after it went is the same, and the generator's rounds
// drop the lists and grids nobody asked for since the round before.
TEST(DecorationGeneratorTest, OnlyTheListsLastAskedForAreKeptAndUnusedOnesGo) {
    testutil::TableWorld world(decorationTable());
    SurvivalWorldGenerator generator(world, 42);
    DecorationGenerator& decorations = generator.getDecorations();
    // Taken before the lists are crowded out, as the reference for both later rebuilds.
    const auto first = fieldsOf(decorations.getPlacements(0, 0));
    ASSERT_FALSE(first.empty());
    // 65 x 64 chunk columns: 20 terrain grids, more lists than are kept.
    for (int32_t row = 0; row < 64; ++row)
        for (int32_t column = 0; column < 65; ++column) {
            decorations.getPlacements(16 * column, 16 * row);
            // Checked after each request, so the limit must hold all along and not just at the end
            // of the walk.
            ASSERT_LE(decorations.getKeptLists(), DecorationGenerator::maxKeptLists);
        }
    EXPECT_GT(decorations.getKeptLists(), DecorationGenerator::maxKeptLists / 2);
    EXPECT_EQ(fieldsOf(decorations.getPlacements(0, 0)), first);

    // Ends the round in which the walk's lists were used. Without this call the next one would
    // still count them as asked for and keep them.
    generator.dropUnusedCaches();
    decorations.getPlacements(512, 512);
    // In the new round only the column at (512, 512) was asked for, so the other lists go and the
    // call returns how much it dropped.
    EXPECT_GT(generator.dropUnusedCaches(), DecorationGenerator::maxKeptLists / 2);
    EXPECT_EQ(decorations.getKeptLists(), 1u);
    // The one remaining list needed one terrain grid, and the grids of the walk are gone with
    // their lists.
    EXPECT_EQ(generator.getTerrain().getKeptGrids(), 1u);
    EXPECT_EQ(fieldsOf(decorations.getPlacements(0, 0)), first);
}

TEST(DecorationGeneratorTest, NothingGrowsUnderWaterInTunnelsOrBelowTheSurfaceChunks) {
    testutil::TableWorld world(decorationTable());
    SurvivalWorldGenerator generator(world, 42);
    DecorationGenerator& decorations = generator.getDecorations();
    int placed = 0;
    // 32 × 8 = 256 chunk columns, on both sides of zero in x and y.
    for (int32_t cx = -256; cx < 256; cx += 16)
        for (int32_t cy = -64; cy < 64; cy += 16)
            for (const auto& p : decorations.getPlacements(cx, cy)) {
                ++placed;
                EXPECT_TRUE(p.x >= cx && p.x < cx + 16 && p.y >= cy && p.y < cy + 16);
                const TerrainGenerator::Cell& cell = generator.getTerrain().getCell(p.x, p.y);
                EXPECT_EQ(p.z, cell.topZ + 1);
                // With the lowest allowed top at -1, no decoration has its base below z 0.
                EXPECT_GE(cell.topZ, -1);
                // Asks about the ground block below the base: where a tunnel has taken it away, a
                // decoration would hang in the air.
                EXPECT_FALSE(generator.getTunnels().isInsideTunnel({p.x, p.y, cell.topZ}));
            }
    EXPECT_GT(placed, 1000);
    // A chunk below z = -16 is left as the earlier stages made it.
    Chunk deep(nullptr, {0, 0, -32}), reference(nullptr, {0, 0, -32});
    generator.generateChunk(deep);
    // Only the three earlier stages run on the reference, so equality shows that neither
    // decorations nor the mantle change a chunk at z -32 to -17.
    generator.getTerrain().generate(reference);
    generator.getUnderground().generate(reference);
    generator.getTunnels().generate(reference);
    for (int z = 0; z < 16; ++z)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(deep.getBlockAndMeta({x, y, z}), reference.getBlockAndMeta({x, y, z}));
}


// Generated chunks of seed 42 read as one world.
class GeneratedCells {
public:
    // Holds references only, so the world and the generator must outlive this object.
    GeneratedCells(testutil::TableWorld& world, SurvivalWorldGenerator& generator) : world(world), generator(generator) {}
    std::pair<std::string, uint8_t> at(int x, int y, int z) {
        // Clearing the low four bits rounds down for negative coordinates too: x = -504 gives
        // origin -512 and local x 8, where a division would round towards zero.
        glm::ivec3 origin(x & ~15, y & ~15, z & ~15);
        // A chunk is generated on the first look into it and kept, since a single tree is read
        // cell by cell, often many times in the same chunk.
        auto [entry, added] = chunks.try_emplace({origin.x, origin.y, origin.z});
        if (added) {
            entry->second = std::make_unique<Chunk>(nullptr, origin);
            generator.generateChunk(*entry->second);
        }
        auto [id, meta] = entry->second->getBlockAndMeta({x - origin.x, y - origin.y, z - origin.z});
        return {world.getBlockTable()[id], meta};
    }
    std::string name(int x, int y, int z) { return at(x, y, z).first; }

private:
    testutil::TableWorld& world;
    SurvivalWorldGenerator& generator;
    std::map<Key, std::unique_ptr<Chunk>> chunks;
};

// Trees, a pine and a boulder where seed 42 puts them: the column's node and
// the shapes' sizes from decoration_golden.py, the blocks from generated chunks.
TEST(DecorationGeneratorTest, TreesOfSeed42MatchTheIndependentComputation) {
    testutil::TableWorld world(decorationTable());
    SurvivalWorldGenerator generator(world, 42);
    GeneratedCells cells(world, generator);
    const struct {
        int x, y;
        const char* shape;
        uint64_t seed;
        // Trees: canopy size and trunk height (fruit offsets for the apple);
        // pine: height, period and crown depth; boulder: radius.
        int a, b, c;
        std::vector<std::pair<int, int>> fruits;
    } cases[] = {
        {-504, -11, "oak", 0xD8C68BB5B744026DULL, 3, 3, 0, {}},
        {-501, -27, "birch", 0x6D4E5666FE5602F6ULL, 3, 13, 0, {}},
        {89, 20, "rubber", 0x5787E6A53A0B0316ULL, 2, 14, 0, {}},
        {-482, -437, "cactus", 0x8660D22975050022ULL, 0, 1, 0, {}},
        {27, 20, "apple", 0x934163886D960C98ULL, 3, 8, 0, {{-3, -2}, {-1, -3}, {1, -3}, {0, 1}}},
        {-502, -96, "pine", 0xF9B25179877005D1ULL, 29, 3, 9, {}},
        {-58, -74, "boulder", 0xA599092005670000ULL, 2, 0, 0, {}},
    };
    // The pine and the boulder are not sculptures and have branches of their own below.
    const std::map<std::string, const Tree::Sculpture*> shapes = {
        {"oak", &Tree::oak},       {"birch", &Tree::birch}, {"rubber", &Tree::rubber},
        {"cactus", &Tree::cactus}, {"apple", &Tree::apple},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        std::optional<DecorationGenerator::Placement> placed;
        // Asks for the list of the chunk column that holds the spot, then picks the placement
        // standing exactly on it.
        for (const auto& p : generator.getDecorations().getPlacements(c.x & ~15, c.y & ~15))
            if (p.x == c.x && p.y == c.y) placed = p;
        // Stops the test here, as the placement is dereferenced below.
        ASSERT_TRUE(placed);
        EXPECT_EQ(placed->seed, c.seed);
        int z = placed->z;
        EXPECT_EQ(z, generator.getTerrain().getTopZ(c.x, c.y) + 1);
        std::string shape = c.shape;
        if (shape == "pine") {
            for (int i = 0; i < c.a; ++i) EXPECT_EQ(cells.at(c.x, c.y, z + i), std::make_pair(std::string("main:pineLog"), uint8_t{1})) << i;
            // The 29 logs end at z + 28, and the cap of leaves sits at z + 29.
            EXPECT_EQ(cells.name(c.x, c.y, z + c.a), "main:leaves");
            // The top layer of the crown reaches one block out, the one a
            // period lower as far; below the crown there are none.
            EXPECT_EQ(cells.name(c.x + 1, c.y + 1, z + c.a - 1), "main:leaves");
            // Two below the cap the reach is 2 modulo 3 = 2, so leaves lie two blocks out.
            EXPECT_EQ(cells.name(c.x - 2, c.y, z + c.a - 2), "main:leaves");
            // Ten below the cap is past the crown's depth of 9. The cell may hold something else,
            // such as a neighbour's block, so only leaves are ruled out.
            EXPECT_NE(cells.name(c.x + 1, c.y, z + c.a - c.c - 1), "main:leaves");
        } else if (shape == "boulder") {
            // The outermost cells along three directions and the centre, which is the placement's
            // own position, so half of the boulder is sunk into the ground.
            for (glm::ivec3 d : {glm::ivec3(c.a, 0, 0), glm::ivec3(0, -c.a, 0), glm::ivec3(0, 0, c.a), glm::ivec3(0, 0, 0)}) {
                std::string name = cells.name(c.x + d.x, c.y + d.y, z + d.z);
                EXPECT_TRUE(name == "main:stone" || name.find("Ore") != std::string::npos || name == "main:stoneBasalt") << name;
            }
            EXPECT_EQ(cells.name(c.x, c.y, z + c.a + 1), "main:air");
        } else {
            const Tree::Sculpture& sculpture = *shapes.at(shape);
            // The last log is also the canopy's centre: for the oak z + 3 + 3 - 1 = z + 5, for the
            // cactus, with size 0 and height 1, z itself.
            int top = z + c.b + c.a - 1;
            for (int k = z; k <= top; ++k)
                EXPECT_EQ(cells.at(c.x, c.y, k), std::make_pair(sculpture.trunkBlock, uint8_t{1})) << k;
            EXPECT_NE(cells.name(c.x, c.y, top + 1), sculpture.trunkBlock);
            if (shape == "cactus") {
                EXPECT_EQ(cells.name(c.x, c.y, top + 1), "main:air");
            } else if (shape == "apple") {
                // A corner of the lower, square layer, which a ball of leaves would not reach; the
                // layer above is one block narrower on each side.
                EXPECT_EQ(cells.name(c.x + c.a, c.y - c.a, top), "main:leaves");
                EXPECT_EQ(cells.name(c.x + c.a - 1, c.y, top + 1), "main:leaves");
                // The fruits hang one below the lower layer of leaves, at the offsets computed for
                // this seed.
                for (auto [dx, dy] : c.fruits) EXPECT_EQ(cells.name(c.x + dx, c.y + dy, top - 1), "main:appleFruit");
            } else {
                // The ball's outermost cells along x, y and z, and then air just above it, fix its
                // radius.
                EXPECT_EQ(cells.name(c.x + c.a, c.y, top), sculpture.canopyBlock);
                EXPECT_EQ(cells.name(c.x, c.y - c.a, top), sculpture.canopyBlock);
                EXPECT_EQ(cells.name(c.x, c.y, top + c.a), sculpture.canopyBlock);
                EXPECT_EQ(cells.name(c.x, c.y, top + c.a + 1), "main:air");
            }
        }
    }
}

} // namespace
