/*
 * Chunks are filled through setBlockAndMeta(), setAnchor() and the monitor list, saved with
 * saveInto() and loaded again, with the stored bytes compared to forms built by hand. A cell's
 * value is the block id shifted up by 8 bits with the meta below it. Cells hold palette indices
 * while there are few distinct values and the values themselves once the palette is gone, so an
 * empty palette changes how the cells are read. load() returns the bytes used, or 0 with a problem
 * text.
 */
#include <gtest/gtest.h>

#include "storage/MigrationChunk.h"
#include "support/OldWorldBytes.h"

namespace migration_chunk_test {

using namespace oldworld;

// Two arrays without data take 5 bytes each, one for the bit width and four for the entry count,
// and two empty lists take a 4-byte count each: 5 + 5 + 4 + 4 = 18.
TEST(MigrationChunkTest, AnEmptyChunkIsEighteenBytes) {
    MigrationChunk chunk({16, 0, -32}, 10);
    Bytes bytes;
    chunk.saveInto(bytes);
    EXPECT_EQ(bytes, ByteWriter().u8(0).u32(0).u8(0).u32(4096).u32(0).u32(0).get());
    EXPECT_EQ(MigrationChunk::gridFilePath({16, 0, -32}), "wgrid/lvl0/x16/y0/z-32/blocks.dat");
}

TEST(MigrationChunkTest, ThePaletteGrowsTo128ValuesThenTheCellsTurnRaw) {
    MigrationChunk chunk({0, 0, 0}, 300); // raw cells take 8 + 9 bits
    chunk.setBlockAndMeta({3, 0, 0}, 5, 2);
    // The value 0 comes first because the untouched cells hold it; block 5 with meta 2 then
    // becomes entry 1, stored as 1282.
    EXPECT_EQ(denseArray(chunk.getPalette()), denseArray([] {
                  DenseArray p;
                  p.push(0);
                  p.push(5 << 8 | 2);
                  return p;
              }()));
    EXPECT_EQ(chunk.getCells().getBitsPerEntry(), 1);
    EXPECT_EQ(chunk.getCells().get(3), 1u);
    // A value already in the palette is found again, so the palette stays at 2 entries.
    chunk.setBlockAndMeta({4, 0, 0}, 5, 2);
    EXPECT_EQ(chunk.getPalette().getNumEntries(), 2u);

    // 126 more values fill the palette without a change of form.
    std::vector<std::pair<glm::ivec3, std::pair<int, uint8_t>>> set;
    // The cells all have z = 2 and differ in x or y, so none overwrites another or the two set
    // before. The values differ as well, which brings the palette from 2 entries to exactly 128.
    for (int k = 0; k < 126; ++k) set.push_back({{k % 16, 1 + k / 16, 2}, {100 + k, static_cast<uint8_t>(k)}});
    for (const auto& [at, value] : set) chunk.setBlockAndMeta(at, value.first, value.second);
    EXPECT_EQ(chunk.getPalette().getNumEntries(), 128u);
    // The 129th value: every cell keeps its value, now held raw.
    chunk.setBlockAndMeta({15, 15, 15}, 299, 255);
    // The empty palette marks the raw form. Block 299 with meta 255 is 76799, which fits the 17
    // bits.
    EXPECT_EQ(chunk.getPalette().getNumEntries(), 0u);
    EXPECT_EQ(chunk.getCells().getBitsPerEntry(), 17);
    EXPECT_EQ(chunk.getBlockAndMeta({15, 15, 15}), (std::pair<int, uint8_t>{299, 255}));
    EXPECT_EQ(chunk.getBlockAndMeta({3, 0, 0}), (std::pair<int, uint8_t>{5, 2}));
    EXPECT_EQ(chunk.getBlockAndMeta({0, 0, 0}), (std::pair<int, uint8_t>{0, 0}));
    for (const auto& [at, value] : set) EXPECT_EQ(chunk.getBlockAndMeta(at), value);

    // Ids beyond the block count still fit: the cells widen.
    chunk.setBlockAndMeta({1, 1, 1}, 70000, 1);
    // 70000 << 8 | 1 is 17920001 and needs 25 bits, more than the 17 in use. Widening has to carry
    // the old values over, as the second check shows.
    EXPECT_EQ(chunk.getBlockAndMeta({1, 1, 1}), (std::pair<int, uint8_t>{70000, 1}));
    EXPECT_EQ(chunk.getBlockAndMeta({3, 0, 0}), (std::pair<int, uint8_t>{5, 2}));

    Bytes bytes;
    chunk.saveInto(bytes);
    MigrationChunk read({0, 0, 0}, 300);
    std::string problem;
    // The return value must be the full size: a smaller one would mean that part of the saved form
    // was left unread.
    ASSERT_EQ(read.load(bytes.data(), bytes.size(), problem), bytes.size()) << problem;
    for (const auto& [at, value] : set) EXPECT_EQ(read.getBlockAndMeta(at), value);
}

TEST(MigrationChunkTest, AnchorsAndMonitorsTravelWithTheChunk) {
    MigrationChunk chunk({0, 16, 0}, 2);
    chunk.monitors = {{1, 2, 3}};
    chunk.setAnchor({1, 2, 3}, {-5, 6, 7});
    chunk.setAnchor({4, 0, 0}, {8, 9, 10});
    chunk.setAnchor({1, 2, 3}, {11, 12, 13}); // replaces, keeps its place
    EXPECT_EQ(chunk.getAnchor({1, 2, 3}), (MigrationChunk::Position{11, 12, 13}));
    EXPECT_FALSE(chunk.getAnchor({0, 0, 0}));
    Bytes bytes;
    chunk.saveInto(bytes);
    // Anchors are stored under their cell index in the order they were first set. The replaced one
    // keeps the first place with its new target, and anchors leave palette and cells untouched.
    EXPECT_EQ(bytes, blocksFile(DenseArray(), DenseArray(0, 4096), {{1, 2, 3}},
                                {{cellIndex({1, 2, 3}), {11, 12, 13}}, {cellIndex({4, 0, 0}), {8, 9, 10}}}));
}

TEST(MigrationChunkTest, LoadingRefusesWhatIsNotAWholeChunk) {
    DenseArray palette;
    palette.push(0);
    palette.push(7 << 8);
    DenseArray cells(1, 4096);
    cells.set(9, 1);
    // The anchor list at the end takes 18 bytes, 4 for the count and 14 for its single anchor,
    // which is what the cuts below rely on.
    Bytes good = blocksFile(palette, cells, {{1, 1, 1}}, {{3, {4, 5, 6}}});
    DenseArray outside(2, 4096);
    outside.set(9, 2);
    // A count that the bytes cannot hold is refused before anything is reserved.
    Bytes hugeAnchors = Bytes(good.begin(), good.end() - 18);
    // These bytes are the count 0x7FFFFFFF in little-endian order, with no anchor behind it.
    hugeAnchors.insert(hugeAnchors.end(), {0xFF, 0xFF, 0xFF, 0x7F});

    const struct {
        Bytes bytes;
        std::string problem;
    } cases[] = {
        {good, ""},
        {Bytes(good.begin(), good.end() - 1), "the anchor list does not decode"},
        {Bytes(good.begin(), good.end() - 18), "it ends before the anchor list"},
        {hugeAnchors, "the anchor list does not decode"},
        {Bytes(good.begin(), good.begin() + 12), "the cell array does not decode"},
        {{}, "it ends before the palette"},
        {blocksFile(palette, DenseArray(1, 4095), {}, {}), "its cell array holds 4095 cells instead of 4096"},
        {blocksFile(palette, outside, {}, {}), "cell 9 names palette entry 2 of 2"},
        {blocksFile(DenseArray(), outside, {}, {}), ""}, // raw cells name no palette
    };
    for (const auto& c : cases) {
        MigrationChunk chunk({0, 0, 0}, 2);
        // This anchor is the witness for a refused load: it must still be there afterwards, so
        // load() may not change the chunk before the whole form has been checked.
        chunk.setAnchor({0, 0, 0}, {1, 1, 1});
        std::string problem;
        EXPECT_EQ(chunk.load(c.bytes.data(), c.bytes.size(), problem) != 0, c.problem.empty()) << c.problem;
        EXPECT_EQ(problem, c.problem);
        if (!c.problem.empty()) {
            EXPECT_TRUE(chunk.getAnchor({0, 0, 0})) << "a refused form changes nothing";
        }
    }
    MigrationChunk chunk({0, 0, 0}, 2);
    std::string problem;
    ASSERT_EQ(chunk.load(good.data(), good.size(), problem), good.size());
    // Cell index 9 is x = 9 and index 3 is x = 3, so x runs fastest in the stored order.
    EXPECT_EQ(chunk.getBlockAndMeta({9, 0, 0}), (std::pair<int, uint8_t>{7, 0}));
    EXPECT_EQ(chunk.getAnchor({3, 0, 0}), (MigrationChunk::Position{4, 5, 6}));
    Bytes again;
    chunk.saveInto(again);
    EXPECT_EQ(again, good);
}

} // namespace migration_chunk_test
