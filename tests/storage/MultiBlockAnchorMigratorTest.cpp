/*
 * Checks that the migrator gives each cell of a multi-block machine an anchor, stored in the chunk
 * that holds the cell and pointing at the machine's world position, and that it appends the same
 * cells to the machine's main:multiBlock section. Apart from the check of the structure table, the
 * tests build a MigrationRun from a machine table, machine states and chunks, call apply() and
 * read the rewritten entries back through loadChunk, sectionsOf and appendedCells. Refusals are
 * checked by the return value, the failure text and the log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "storage/MigrationChunk.h"
#include "storage/MultiBlockAnchorMigrator.h"
#include "support/MigrationFixtures.h"
#include "support/OldWorldBytes.h"

namespace multi_block_anchor_migrator_test {

using namespace oldworld;
using Position = MultiBlockAnchorMigrator::Position;

// A name's position is its block id: the 2 in machineTable({{2, p}}) and machineCell(2, 0) is
// main:macerator, so moving a name changes the worlds these tests build.
const std::vector<std::string> blocks = {"main:air", "main:stone", "main:macerator", "main:nuclearReactor",
                                         "main:miningRig"};
constexpr uint32_t stone = 1 << 8;

// The block id sits above eight meta bits: id 2 with meta 5 gives 0x205. A meta of 256 or more
// would run into the id.
uint32_t machineCell(int blockId, int facing) {
    return static_cast<uint32_t>(blockId) << 8 | static_cast<uint32_t>(facing);
}

// Clearing the low four bits rounds down for negative numbers too, where dividing by 16 would
// round towards zero: -3 gives origin -16 and local 13.
glm::ivec3 originOf(glm::ivec3 p) { return {p.x & ~15, p.y & ~15, p.z & ~15}; }
glm::ivec3 localOf(glm::ivec3 p) { return {p.x & 15, p.y & 15, p.z & 15}; }

// Expects the load to use up the whole entry, so leftover bytes count as an error. EXPECT is
// needed because ASSERT does not compile in a function that returns a value.
MigrationChunk loadChunk(MigrationRun& run, glm::ivec3 origin) {
    MigrationChunk chunk({origin.x, origin.y, origin.z}, 8);
    std::string problem;
    Bytes bytes = run.entry(blocksEntry(origin));
    EXPECT_EQ(chunk.load(bytes.data(), bytes.size(), problem), bytes.size()) << problem;
    return chunk;
}

// The cells of the "main:multiBlock" section after its connector list.
std::vector<glm::ivec3> appendedCells(const Bytes& section, uint32_t connectors) {
    // A 4-byte count and 8 bytes per connector come first, so with 2 connectors the cell count is
    // at byte 20. Each cell takes three 4-byte integers: 25 cells end the section at 20 + 4 + 300
    // = 324 bytes.
    size_t at = 4 + 8 * connectors;
    uint32_t count;
    std::memcpy(&count, section.data() + at, 4);
    EXPECT_EQ(section.size(), at + 4 + 12 * count);
    std::vector<glm::ivec3> cells(count);
    std::memcpy(cells.data(), section.data() + at + 4, 12 * count);
    return cells;
}

// The counts leave out the machine's own cell, offset (0, 0, 0). Most fit a hollow box: the
// reactor has 7 x 7 x 7 = 343 cells less 5 x 5 x 5 = 125 inside, less its own, which is 217. The
// refinery fits a full box, 5 x 7 x 3 = 105 less its own.
TEST(MultiBlockAnchorMigratorTest, StructureTableHoldsEachKindsCells) {
    const struct {
        const char* kind;
        size_t cells;
        glm::ivec3 low, high;
    } kinds[] = {
        {"main:macerator", 25, {-1, 0, -1}, {1, 2, 1}},       {"main:electricFurnace", 25, {-1, 0, -1}, {1, 2, 1}},
        {"main:chemicalReactor", 97, {-2, 0, -2}, {2, 4, 2}}, {"main:substation", 41, {-1, 0, -2}, {1, 2, 2}},
        {"main:nuclearReactor", 217, {-3, 0, -3}, {3, 6, 3}}, {"main:uraniumRefinery", 104, {-2, 0, -1}, {2, 6, 1}},
        {"main:miningRig", 39, {0, 0, 0}, {6, 6, 4}},
    };
    EXPECT_EQ(MultiBlockAnchorMigrator::structureMap.size(), std::size(kinds));
    for (const auto& k : kinds) {
        const auto& offsets = MultiBlockAnchorMigrator::structureMap.at(k.kind);
        EXPECT_EQ(offsets.size(), k.cells) << k.kind;
        std::set<std::tuple<int, int, int>> distinct;
        for (glm::ivec3 o : offsets) {
            distinct.insert({o.x, o.y, o.z});
            EXPECT_NE(o, glm::ivec3(0)) << k.kind;
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_TRUE(o[axis] >= k.low[axis] && o[axis] <= k.high[axis]) << k.kind;
        }
        EXPECT_EQ(distinct.size(), offsets.size()) << k.kind;
    }
    // The rig: its four corner columns below, the ring on top.
    for (glm::ivec3 o : MultiBlockAnchorMigrator::structureMap.at("main:miningRig")) {
        // At z 4 a cell may lie anywhere on the 7 x 7 outline, which has 24 cells. Below that it
        // must be at a corner: 4 x 4 = 16 cells less the machine's own. That makes the 39 in the
        // table; (0, 3, 4) passes and (0, 3, 2) does not.
        bool edgeR = o.x == 0 || o.x == 6, edgeI = o.y == 0 || o.y == 6;
        EXPECT_TRUE(o.z == 4 ? edgeR || edgeI : edgeR && edgeI);
    }
}

// The box grows away from the machine: up y for facing 0, up x for 1, down y for 2 and down x for
// 3. The z range stays 7 to 9, so the facing turns the structure about the z axis.
TEST(MultiBlockAnchorMigratorTest, AnchorsAMaceratorForEachFacing) {
    glm::ivec3 p{8, 8, 8};
    // The box's cells but the machine's own and the one in its middle.
    const struct {
        int facing;
        glm::ivec3 low, high, middle;
    } facings[] = {
        {0, {7, 8, 7}, {9, 10, 9}, {8, 9, 8}},
        {1, {8, 7, 7}, {10, 9, 9}, {9, 8, 8}},
        {2, {7, 6, 7}, {9, 8, 9}, {8, 7, 8}},
        {3, {6, 7, 7}, {8, 9, 9}, {7, 8, 8}},
    };
    for (const auto& f : facings) {
        SCOPED_TRACE(f.facing);
        // The meta below is 4 + facing, so a bit above the facing is set too. It must not alter
        // the structure, and it must still be in the cell afterwards.
        Bytes ownState = {5, 6};
        // Facing is the meta's low two bits.
        MigrationRun run({{"machtab.dat", machineTable({{2, p}})},
                          {machineEntry(p), machineState({{"", ownState}})},
                          {blocksEntry({0, 0, 0}), chunkWith(stone, {{p, machineCell(2, 4 + f.facing)}})}},
                         blocks);
        ASSERT_TRUE(MultiBlockAnchorMigrator(run.migrator).apply()) << run.failure();

        MigrationChunk chunk = loadChunk(run, {0, 0, 0});
        // Filled in z, y, x order to match the sort below, so that the two lists compare directly.
        std::vector<glm::ivec3> expected;
        for (int z = f.low.z; z <= f.high.z; ++z)
            for (int y = f.low.y; y <= f.high.y; ++y)
                for (int x = f.low.x; x <= f.high.x; ++x)
                    if (glm::ivec3(x, y, z) != p && glm::ivec3(x, y, z) != f.middle) expected.emplace_back(x, y, z);
        ASSERT_EQ(chunk.getAnchors().size(), 25u);
        for (glm::ivec3 cell : expected) EXPECT_EQ(chunk.getAnchor(cell), (Position{8, 8, 8}));
        EXPECT_FALSE(chunk.getAnchor(f.middle));
        EXPECT_EQ(chunk.getBlockAndMeta(p), (std::pair<int, uint8_t>{2, 4 + f.facing})); // cells untouched

        auto sections = sectionsOf(run.entry(machineEntry(p)));
        EXPECT_EQ(sections.at(""), ownState);
        // No connectors yet: the cell list follows a connector count of 0.
        const Bytes& multiBlock = sections.at("main:multiBlock");
        EXPECT_EQ(Bytes(multiBlock.begin(), multiBlock.begin() + 4), (Bytes{0, 0, 0, 0}));
        std::vector<glm::ivec3> cells = appendedCells(multiBlock, 0);
        std::sort(cells.begin(), cells.end(),
                  [](glm::ivec3 a, glm::ivec3 b) { return std::tie(a.z, a.y, a.x) < std::tie(b.z, b.y, b.x); });
        EXPECT_EQ(cells, expected);
        EXPECT_EQ(run.log("Adding anchors for machine at (8, 8, 8) to chunk at (0, 0, 0)").size(), 1u);
        EXPECT_EQ(run.log("  Mapped ").size(), 25u);
    }
}

// The reactor's cells span x 12 to 18 and z -3 to 3, so they cross a chunk border on both axes and
// reach four chunks. Their y range of 0 to 6 stays inside one layer of chunks.
TEST(MultiBlockAnchorMigratorTest, AStructureAcrossChunksAnchorsEveryChunkItReaches) {
    glm::ivec3 p{15, 0, 0};
    std::vector<glm::ivec3> origins = {{0, 0, -16}, {16, 0, -16}, {0, 0, 0}, {16, 0, 0}};
    std::map<std::string, Bytes> entries = {{"machtab.dat", machineTable({{3, p}})},
                                            {machineEntry(p), machineState({{"main:multiBlock", {}}})}};
    for (glm::ivec3 o : origins) entries[blocksEntry(o)] = chunkWith(stone, {});
    entries[blocksEntry({0, 0, 0})] = chunkWith(stone, {{localOf(p), machineCell(3, 0)}});
    MigrationRun run(entries, blocks);
    ASSERT_TRUE(MultiBlockAnchorMigrator(run.migrator).apply()) << run.failure();

    size_t anchored = 0;
    for (glm::ivec3 o : origins) {
        MigrationChunk chunk = loadChunk(run, o);
        EXPECT_FALSE(chunk.getAnchors().empty()) << o.x << " " << o.z;
        anchored += chunk.getAnchors().size();
    }
    EXPECT_EQ(anchored, 217u);
    std::vector<glm::ivec3> cells = appendedCells(sectionsOf(run.entry(machineEntry(p))).at("main:multiBlock"), 0);
    ASSERT_EQ(cells.size(), 217u);
    for (glm::ivec3 c : cells) {
        EXPECT_TRUE(c.x >= 12 && c.x <= 18 && c.y >= 0 && c.y <= 6 && c.z >= -3 && c.z <= 3);
        MigrationChunk chunk = loadChunk(run, originOf(c));
        // The anchor holds the machine's world position even in a chunk the machine is not in. A
        // cell at (12, 0, -3) is looked up in the chunk at (0, 0, -16), at local (12, 0, 13).
        EXPECT_EQ(chunk.getAnchor(localOf(c)), (Position{15, 0, 0}));
    }
    // Chunks in z order, then y, then x.
    EXPECT_EQ(run.log("Adding anchors for machine"),
              (std::vector<std::string>{"Adding anchors for machine at (15, 0, 0) to chunk at (0, 0, -16)",
                                        "Adding anchors for machine at (15, 0, 0) to chunk at (16, 0, -16)",
                                        "Adding anchors for machine at (15, 0, 0) to chunk at (0, 0, 0)",
                                        "Adding anchors for machine at (15, 0, 0) to chunk at (16, 0, 0)"}));
}

TEST(MultiBlockAnchorMigratorTest, AStructureAcrossTheWrapAroundTouchesTwoChunks) {
    // x is the largest int, so the layer at x + 1 wraps to the smallest. That is written as
    // -2147483647 - 1 because 2147483648 does not fit in an int.
    glm::ivec3 p{2147483647, 0, 8};
    glm::ivec3 last{2147483632, 0, 0}, first{-2147483647 - 1, 0, 0};
    MigrationRun run({{"machtab.dat", machineTable({{2, p}})},
                      {blocksEntry(last), chunkWith(stone, {{localOf(p), machineCell(2, 0)}})},
                      {blocksEntry(first), chunkWith(stone, {})}},
                     blocks);
    ASSERT_TRUE(MultiBlockAnchorMigrator(run.migrator).apply()) << run.failure();
    // The layer at x - 1 has 9 cells and the machine's own layer 7, being 9 less the machine and
    // the middle. The wrapped layer holds the remaining 9 of the 25.
    EXPECT_EQ(loadChunk(run, last).getAnchors().size(), 16u);
    EXPECT_EQ(loadChunk(run, first).getAnchors().size(), 9u);
    EXPECT_EQ(loadChunk(run, first).getAnchor({0, 1, 8}), (Position{2147483647, 0, 8}));
    EXPECT_EQ(run.log("Adding anchors for machine").size(), 2u);
}

TEST(MultiBlockAnchorMigratorTest, KeepsTheConnectorsAMachineAlreadyHas) {
    glm::ivec3 p{8, 8, 8};
    Bytes connectors = ByteWriter().u32(2).u8(1).u8(0xFF).u8(0).u8(1).i32(-5).u8(2).u8(1).u8(1).u8(1).i32(7);
    MigrationRun run({{"machtab.dat", machineTable({{2, p}})},
                      {machineEntry(p), machineState({{"main:multiBlock", connectors}})},
                      {blocksEntry({0, 0, 0}), chunkWith(stone, {{p, machineCell(2, 0)}})}},
                     blocks);
    ASSERT_TRUE(MultiBlockAnchorMigrator(run.migrator).apply()) << run.failure();
    Bytes section = sectionsOf(run.entry(machineEntry(p))).at("main:multiBlock");
    EXPECT_EQ(Bytes(section.begin(), section.begin() + static_cast<std::ptrdiff_t>(connectors.size())), connectors);
    EXPECT_EQ(appendedCells(section, 2).size(), 25u);
}

TEST(MultiBlockAnchorMigratorTest, RefusesWhatItCannotAnchor) {
    // p's box takes y 8 to 10 and q's takes y 10 to 12, so the two meet in the layer y 10, where
    // the clash is reported.
    glm::ivec3 p{8, 8, 8}, q{8, 10, 8};
    Bytes ownChunk = chunkWith(stone, {{p, machineCell(2, 0)}, {q, machineCell(2, 0)}});
    Bytes badChunk(ownChunk.begin(), ownChunk.end() - 2);
    // The machine at (15, 8, 8) reaches x 16 and needs a second chunk, which its world does not
    // store. The state {1, 0, 0, 0, 9} counts one connector but has one of its eight bytes.
    const struct {
        const char* what;
        std::map<std::string, Bytes> entries;
        std::string logged;
        std::string failure; // empty: the upgrade fails with its plain error
    } cases[] = {
        {"machine's chunk missing",
         {{"machtab.dat", machineTable({{2, p}})}},
         "Chunk at (0, 0, 0) does not exist in the world data!",
         ""},
        {"overlapping machines",
         {{"machtab.dat", machineTable({{2, p}, {2, q}})}, {blocksEntry({0, 0, 0}), ownChunk}},
         "Chunk at (0, 0, 0) already has an anchor at offset (7, 10, 7), aborting.",
         ""},
        {"chunk with structure cells missing",
         {{"machtab.dat", machineTable({{2, {15, 8, 8}}})},
          {blocksEntry({0, 0, 0}), chunkWith(stone, {{{15, 8, 8}, machineCell(2, 0)}})}},
         "Chunk at (16, 0, 0) was needed for the structure, aborting.",
         ""},
        {"damaged chunk",
         {{"machtab.dat", machineTable({{2, p}})}, {blocksEntry({0, 0, 0}), badChunk}},
         "",
         "The entry 'wgrid/lvl0/x0/y0/z0/blocks.dat' is damaged: the anchor list does not decode."},
        {"multi-block state that is no connector list",
         {{"machtab.dat", machineTable({{2, p}})},
          {blocksEntry({0, 0, 0}), ownChunk},
          {machineEntry(p), machineState({{"main:multiBlock", {1, 0, 0, 0, 9}}})}},
         "",
         "The entry 'wgrid/lvl0/x0/y0/z0/mach_8_8_8.dat' is damaged: its main:multiBlock state is not a connector "
         "list."},
    };
    for (const auto& c : cases) {
        MigrationRun run(c.entries, blocks);
        EXPECT_FALSE(MultiBlockAnchorMigrator(run.migrator).apply()) << c.what;
        EXPECT_EQ(run.failure(), c.failure) << c.what;
        // A failure with a text of its own is logged as well, so that text is searched for when no
        // other is given.
        std::string logged = c.logged.empty() ? c.failure : c.logged;
        EXPECT_EQ(run.log(logged).size(), 1u) << c.what;
    }
}

} // namespace multi_block_anchor_migrator_test
