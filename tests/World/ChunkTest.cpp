#include "World/Chunk.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <algorithm>
#include <bit>
#include <new>
#include <random>
#include <thread>

#include "core/Async.h"
#include "core/Settings.h"
#include "blocks/BlockRegistry.h"
#include "storage/DataUpdatePlanner.h"
#include "support/ChunkFixtures.h"
#include "support/CrashCheck.h"
#include "support/TestUtil.h"
#include "support/WorldgenFixtures.h"

// Counts the bytes asked of operator new, to show that refused forms allocate
// nothing from the counts they claim.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<uint64_t> bytesAllocated{0};
}

void* operator new(size_t size) {
    bytesAllocated += size;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace chunk_test {

using Bytes = std::vector<uint8_t>;
using Position = Chunk::Position;
using testutil::RecordingWindow;
using testutil::WindowLog;

glm::ivec3 localOf(int index) { return {index & 15, index >> 4 & 15, index >> 8}; }

uint32_t valueAt(const Chunk& chunk, int index) {
    auto [id, meta] = chunk.getBlockAndMeta(localOf(index));
    return static_cast<uint32_t>(id) << 8 | meta;
}

std::shared_ptr<Chunk> makeChunk(Position at = {0, 0, 0}) { return std::make_shared<Chunk>(nullptr, at); }

// Every cell of the chunk against a plain array of values.
void expectCells(const Chunk& chunk, const std::array<uint32_t, 4096>& expected) {
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(valueAt(chunk, i), expected[i]) << "cell " << i;
}

Bytes le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A DenseArray's serial form from its header and packed bytes.
Bytes dense(uint8_t width, uint32_t count, const Bytes& packed) { return cat({{width}, le32(count), packed}); }

// The process-wide worker pool, started once; grid jobs run on it.
void startPool() {
    static bool started = (initAsync(), true);
    (void)started;
}

TEST(ChunkTest, NeverWrittenChunkReadsZeroAndSavesEighteenBytes) {
    auto chunk = makeChunk({-16, 32, 48});
    for (int i : {0, 1, 255, 4095}) EXPECT_EQ(valueAt(*chunk, i), 0u);
    Bytes bytes;
    chunk->saveInto(bytes);
    EXPECT_EQ(bytes, (Bytes{0x00, 0, 0, 0, 0,          // palette: width 0, no entries
                            0x00, 0x00, 0x10, 0, 0,    // cells: width 0, 4096 entries
                            0, 0, 0, 0, 0, 0, 0, 0})); // no monitors, no anchors
    EXPECT_EQ(chunk->getGridFilePath(), "wgrid/lvl0/x-16/y32/z48/blocks.dat");
}

TEST(ChunkTest, FirstValueMakesATwoEntryPaletteAndOneBitCells) {
    auto chunk = makeChunk();
    chunk->setBlockAndMeta({3, 1, 0}, 5, 9); // cell 19
    EXPECT_EQ(chunk->getPalette().getNumEntries(), 2u);
    EXPECT_EQ(chunk->getPalette().get(0), 0u);
    EXPECT_EQ(chunk->getPalette().get(1), 0x509u);
    EXPECT_EQ(chunk->getCells().getBitsPerEntry(), 1);
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(chunk->getCells().get(i), i == 19 ? 1u : 0u);
    EXPECT_EQ(chunk->getBlockAndMeta({3, 1, 0}), (std::pair<int, uint8_t>{5, 9}));

    chunk->setBlockAndMeta({4, 1, 0}, 5, 9);
    EXPECT_EQ(chunk->getPalette().getNumEntries(), 2u); // the same value again: no new entry
}

// 128 distinct values fit the palette; the 129th turns every cell into its
// value for good, each cell reading as before. Ids run past what the
// registry holds (none here), as a world's block table may.
TEST(ChunkTest, TheHundredTwentyNinthValueSwitchesToRawCellsKeepingEveryCell) {
    auto chunk = makeChunk();
    std::array<uint32_t, 4096> expected{};
    std::mt19937 random(5);
    auto put = [&](int index, uint32_t value) {
        chunk->setBlockAndMeta(localOf(index), static_cast<int>(value >> 8), static_cast<uint8_t>(value));
        expected[index] = value;
    };
    // Value 0 and 127 others, each at a few cells, in a shuffled order.
    for (uint32_t k = 1; k < 128; ++k)
        for (int n = 0; n < 5; ++n) put(static_cast<int>(random() % 4096), (k * 977) << 8 | k);
    for (uint32_t k = 1; k < 128; ++k) put(static_cast<int>(k * 31), (k * 977) << 8 | k); // each present once more
    ASSERT_EQ(chunk->getPalette().getNumEntries(), 128u);
    EXPECT_EQ(chunk->getCells().getBitsPerEntry(), 7);
    expectCells(*chunk, expected);

    put(4095, 0xABCDEF12); // the 129th
    EXPECT_EQ(chunk->getPalette().getNumEntries(), 0u);
    EXPECT_EQ(chunk->getCells().getBitsPerEntry(), 32);
    expectCells(*chunk, expected);
    put(7, 0x1FF); // raw from now on
    EXPECT_EQ(chunk->getPalette().getNumEntries(), 0u);
    expectCells(*chunk, expected);
}

// The raw width is 8 bits of meta plus the bits of the registry's block
// count, and never less than the palette's values need.
TEST(ChunkTest, RawCellsAreWideEnoughForTheRegistryAndForEveryValue) {
    std::vector<std::string> names;
    for (int k = 0; k < 300; ++k) names.push_back("test:block" + std::to_string(k));
    testutil::ScopedBlockNames registered(names);
    // The registry may hold blocks of its own: 9 bits or more for the ids.
    int idBits = static_cast<int>(std::bit_width(blockRegistry.getTotalBlocks() - 1));
    ASSERT_GE(idBits, 9);
    const struct {
        uint32_t largestId;
        int width;
    } cases[] = {{127, 8 + idBits}, {70000, std::max(8 + idBits, 25)}};
    for (const auto& c : cases) {
        auto chunk = makeChunk();
        for (uint32_t k = 0; k < 129; ++k)
            chunk->setBlockAndMeta(localOf(static_cast<int>(k)), static_cast<int>(k == 128 ? c.largestId : k), 1);
        EXPECT_EQ(chunk->getCells().getBitsPerEntry(), c.width) << c.largestId;
        EXPECT_EQ(chunk->getBlockAndMeta(localOf(128)).first, static_cast<int>(c.largestId));
        EXPECT_EQ(chunk->getBlockAndMeta(localOf(127)), (std::pair<int, uint8_t>{127, 1}));
    }
}

TEST(ChunkTest, PrefillMakesOneEntryAndNoCellBytes) {
    auto chunk = makeChunk();
    chunk->prefill(12, 3);
    EXPECT_EQ(chunk->getPalette().getNumEntries(), 1u);
    EXPECT_EQ(chunk->getCells().getBitsPerEntry(), 0);
    for (int i : {0, 2048, 4095}) EXPECT_EQ(valueAt(*chunk, i), 0xC03u);
    chunk->setBlockAndMeta({0, 0, 0}, 1, 0);
    EXPECT_EQ(valueAt(*chunk, 1), 0xC03u);

    testutil::expectCrash([] {
        auto filled = makeChunk();
        filled->setBlockAndMeta({0, 0, 0}, 1, 0);
        filled->prefill(2, 0);
    }, "Chunk::prefill() called on a chunk which already has data!");
}

TEST(ChunkTest, AnchorsOnePerCellInOrder) {
    auto chunk = makeChunk();
    chunk->clearAnchor({1, 1, 1}); // nothing there: nothing happens
    chunk->setAnchor({1, 1, 1}, {100, -5, 7});
    chunk->setAnchor({2, 0, 0}, {1, 2, 3});
    chunk->setAnchor({3, 0, 0}, {4, 5, 6});
    chunk->setAnchor({1, 1, 1}, {200, -6, 8});
    ASSERT_EQ(chunk->getAnchors().size(), 3u);
    EXPECT_EQ(chunk->getAnchor({1, 1, 1}), (Position{200, -6, 8}));
    EXPECT_EQ(chunk->getAnchor({0, 0, 0}), std::nullopt);
    chunk->clearAnchor({2, 0, 0});
    ASSERT_EQ(chunk->getAnchors().size(), 2u);
    EXPECT_EQ(chunk->getAnchors()[0].cellIndex, 273u);
    EXPECT_EQ(chunk->getAnchors()[1].cellIndex, 3u);
}

// A chunk with cells of three kinds, two monitors and two anchors.
std::shared_ptr<Chunk> filledChunk(int distinct) {
    auto chunk = makeChunk({32, -48, 0});
    for (int i = 0; i < 4096; ++i)
        chunk->setBlockAndMeta(localOf(i), (i * 7919 % distinct) + 1, static_cast<uint8_t>(i % 3));
    chunk->getMonitors() = {{40, -40, 3}, {-7, 8, 9}};
    chunk->setAnchor({5, 6, 7}, {33, -44, 2});
    chunk->setAnchor({0, 0, 15}, {-1, -2, -3});
    return chunk;
}

TEST(ChunkTest, FileRoundTripKeepsCellsMonitorsAndAnchors) {
    for (int distinct : {1, 3, 40, 4096}) {
        auto chunk = filledChunk(distinct);
        Bytes bytes;
        chunk->saveInto(bytes);
        auto back = makeChunk({32, -48, 0});
        ASSERT_EQ(back->deserializeSaved(bytes.data(), bytes.size()), bytes.size()) << distinct;
        EXPECT_TRUE(back->getPalette() == chunk->getPalette());
        EXPECT_TRUE(back->getCells() == chunk->getCells());
        EXPECT_EQ(back->getMonitors(), chunk->getMonitors());
        EXPECT_EQ(back->getAnchor({5, 6, 7}), (Position{33, -44, 2}));
        EXPECT_EQ(back->getAnchor({0, 0, 15}), (Position{-1, -2, -3}));
        Bytes again;
        back->saveInto(again);
        EXPECT_EQ(again, bytes);
        EXPECT_FALSE(back->isDamaged());
    }
}

// The payload is palette and cells only: monitors and anchors stay the
// receiver's own.
TEST(ChunkTest, NetworkRoundTripCarriesTheCellsOnly) {
    auto chunk = filledChunk(40);
    Bytes payload;
    chunk->toNetworkPayload(payload);
    Bytes stored;
    chunk->saveInto(stored);
    EXPECT_EQ(payload.size(), stored.size() - 8 - 24 - 28);

    auto log = std::make_shared<WindowLog>();
    RecordingWindow window(log);
    auto received = makeChunk({32, -48, 0});
    received->setAnchor({1, 0, 0}, {9, 9, 9});
    ASSERT_EQ(received->fromNetworkPayload(payload.data(), payload.size(), window), payload.size());
    EXPECT_TRUE(received->getCells() == chunk->getCells());
    EXPECT_TRUE(received->getPalette() == chunk->getPalette());
    EXPECT_TRUE(received->getMonitors().empty());
    EXPECT_EQ(received->getAnchor({1, 0, 0}), (Position{9, 9, 9}));
}

// Damaged stored forms read as far as they are whole, and say so. A cells
// array cut short after its header (or any other broken part) leaves the
// cells as they were: no all-zero cells from the claimed count.
TEST(ChunkTest, DamagedStoredFormsFailAndKeepWhatCameBefore) {
    // Palette [0x100, 0x200] (width 10); cells of width 1 with cell 0 at index 1.
    DenseArray goodPalette(0, 0);
    goodPalette.push(0x100);
    goodPalette.push(0x200);
    DenseArray goodCells(1, 4096);
    goodCells.set(0, 1);
    const Bytes cells = serialize(goodPalette, goodCells);
    const Bytes lists = cat({le32(1), le32(4), le32(5), le32(6), le32(0)});
    const char* const undecodable = "the cells do not decode";
    const char* const notAChunk = "the cells are not a chunk's";
    const char* const monitorsBad = "the monitor list does not decode";
    const char* const anchorsBad = "the anchor list does not decode";
    const struct {
        const char* what;
        Bytes bytes;
        bool cellsTaken;
        bool monitorsTaken;
        const char* problem;
    } cases[] = {
        {"cells cut after their header", cat({serialize(goodPalette), dense(32, 4096, {1, 2, 3})}), false, false,
         undecodable},
        {"4095 cells", cat({serialize(goodPalette), dense(1, 4095, Bytes(512, 0)), lists}), false, false, notAChunk},
        {"4097 cells", cat({serialize(goodPalette), dense(1, 4097, Bytes(513, 0)), lists}), false, false, notAChunk},
        {"index outside the palette", cat({serialize(goodPalette), dense(2, 4096, cat({{0xC0}, Bytes(1023, 0)})), lists}),
         false, false, notAChunk},
        {"129 palette entries", cat({dense(0, 129, {}), dense(0, 4096, {}), lists}), false, false, notAChunk},
        {"width 33", cat({dense(33, 1, Bytes(5, 0)), dense(0, 4096, {}), lists}), false, false, undecodable},
        {"no monitor count", cells, true, false, monitorsBad},
        {"monitor count with bit 31", cat({cells, le32(0x80000001), Bytes(12, 0), le32(0)}), true, false, monitorsBad},
        {"monitors cut short", cat({cells, le32(2), le32(4), le32(5), le32(6), le32(0)}), true, false, monitorsBad},
        {"anchors cut short", cat({cells, le32(1), le32(4), le32(5), le32(6), le32(1), Bytes(13, 0)}), true, true,
         anchorsBad},
        {"anchor count with bit 31", cat({cells, le32(1), le32(4), le32(5), le32(6), le32(0x80000000)}), true, true,
         anchorsBad},
    };
    for (const auto& c : cases) {
        auto chunk = makeChunk();
        chunk->setBlockAndMeta({0, 0, 1}, 7, 7);
        chunk->getMonitors() = {{1, 1, 1}};
        chunk->setAnchor({2, 2, 2}, {3, 3, 3});
        uint64_t before = bytesAllocated.load();
        EXPECT_FALSE(chunk->deserializeSaved(c.bytes)) << c.what;
        EXPECT_LT(bytesAllocated.load() - before, c.bytes.size() + 256) << c.what;
        std::string problem;
        EXPECT_EQ(makeChunk()->deserializeSaved(c.bytes.data(), c.bytes.size(), &problem), 0u) << c.what;
        EXPECT_EQ(problem, c.problem) << c.what;
        if (c.cellsTaken) {
            EXPECT_EQ(chunk->getBlockAndMeta({0, 0, 0}), (std::pair<int, uint8_t>{2, 0})) << c.what;
            EXPECT_EQ(chunk->getBlockAndMeta({0, 0, 1}), (std::pair<int, uint8_t>{1, 0})) << c.what;
        } else {
            EXPECT_EQ(chunk->getBlockAndMeta({0, 0, 0}), (std::pair<int, uint8_t>{0, 0})) << c.what;
            EXPECT_EQ(chunk->getBlockAndMeta({0, 0, 1}), (std::pair<int, uint8_t>{7, 7})) << c.what;
        }
        EXPECT_EQ(chunk->getMonitors(), (c.monitorsTaken ? std::vector<glm::ivec3>{{4, 5, 6}}
                                                         : std::vector<glm::ivec3>{{1, 1, 1}}))
            << c.what;
        EXPECT_EQ(chunk->getAnchor({2, 2, 2}), (Position{3, 3, 3})) << c.what;
    }
}

// A payload is refused whole before anything in it is believed: nothing
// changes, nothing goes to the window, nothing is allocated from its counts.
TEST(ChunkTest, NetworkPayloadIsCheckedNotTrusted) {
    DenseArray palette(0, 0);
    palette.push(0x100);
    palette.push(0x200);
    palette.push(0x300);
    const Bytes paletteForm = serialize(palette);
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"palette header only", {0x20, 0x03}},
        {"4095 cells", cat({paletteForm, dense(0, 4095, {})})},
        {"4097 cells", cat({paletteForm, dense(0, 4097, {})})},
        {"a huge cell count", cat({paletteForm, dense(0, 0xFFFFFFFF, {})})},
        {"cell width 33", cat({paletteForm, dense(33, 4096, Bytes(16896, 0))})},
        {"palette width 40", cat({dense(40, 1, Bytes(5, 0)), dense(0, 4096, {})})},
        {"index 3 of 3 entries", cat({paletteForm, dense(2, 4096, cat({Bytes(1023, 0), {0x03}}))})},
        {"index 200 of 3 entries", cat({paletteForm, dense(8, 4096, cat({Bytes(4095, 0), {200}}))})},
        {"129 palette entries", cat({dense(0, 129, {}), dense(0, 4096, {})})},
        {"cells shorter than claimed", cat({paletteForm, dense(2, 4096, Bytes(1023, 0))})},
        {"a huge palette claimed", cat({dense(32, 0x7FFFFFFF, Bytes(8, 0)), dense(0, 4096, {})})},
    };
    auto log = std::make_shared<WindowLog>();
    RecordingWindow window(log);
    for (const auto& c : cases) {
        auto chunk = makeChunk();
        chunk->setBlockAndMeta({1, 0, 0}, 9, 9);
        // In a block of exactly its size, so that AddressSanitizer sees any read past it.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[c.bytes.size()]);
        std::copy(c.bytes.begin(), c.bytes.end(), exact.get());
        uint64_t before = bytesAllocated.load();
        EXPECT_EQ(chunk->fromNetworkPayload(exact.get(), c.bytes.size(), window), 0u) << c.what;
        EXPECT_LT(bytesAllocated.load() - before, c.bytes.size() + 256) << c.what;
        EXPECT_EQ(chunk->getBlockAndMeta({1, 0, 0}), (std::pair<int, uint8_t>{9, 9})) << c.what;
        EXPECT_TRUE(chunk->isLoading()) << c.what;
    }
    EXPECT_TRUE(log->received.empty());
}

TEST(ChunkTest, DamagedChunkIsNeverSavedOver) {
    DataUpdatePlanner planner;
    auto sound = filledChunk(3);
    auto damaged = makeChunk({16, 0, 0});
    damaged->markDamaged();
    for (auto* chunk : {sound.get(), damaged.get()}) {
        chunk->setNeedsSaving(true);
        chunk->save(planner);
        EXPECT_FALSE(chunk->getNeedsSaving());
    }
    EXPECT_EQ(sound->getSavedGeneration(), std::optional<uint64_t>(1));
    EXPECT_EQ(damaged->getSavedGeneration(), std::nullopt);
    DataUpdatePlanner::Plan plan = planner.unpack();
    const DataUpdatePlanner::Files& files = *plan;
    ASSERT_EQ(files.size(), 1u);
    Bytes expected;
    sound->saveInto(expected);
    EXPECT_EQ(files.at("wgrid/lvl0/x32/y-48/z0/blocks.dat"), expected);
}

TEST(ChunkTest, CopyTakesCellsAndLoadingOnly) {
    auto chunk = filledChunk(5);
    chunk->markLoadingComplete();
    Chunk copy(*chunk);
    EXPECT_TRUE(copy.getCells() == chunk->getCells());
    EXPECT_TRUE(copy.getPalette() == chunk->getPalette());
    EXPECT_FALSE(copy.isLoading());
    EXPECT_TRUE(copy.getMonitors().empty());
    EXPECT_TRUE(copy.getAnchors().empty());
    EXPECT_EQ(copy.getGridFilePath(), chunk->getGridFilePath());
    EXPECT_TRUE(copy.isGridOutdated());
}

// What the packed cells say a cell holds, which reads must agree with.
uint32_t packedValueAt(const Chunk& chunk, int index) {
    uint32_t entry = chunk.getCells().get(static_cast<uint32_t>(index));
    return chunk.getPalette().getNumEntries() != 0 ? chunk.getPalette().get(entry) : entry;
}

void expectReadsMatchPacked(const Chunk& chunk, const std::string& what) {
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(valueAt(chunk, i), packedValueAt(chunk, i)) << what << ", cell " << i;
}

// Reads go through indices kept beside the packed cells: whichever way the
// cells arrive, over whatever the chunk held before, they read what the
// packed cells hold.
TEST(ChunkTest, ReadsFollowThePackedCellsWhicheverWayTheyArrive) {
    DenseArray palette(0, 0);
    for (uint32_t k = 0; k < 100; ++k) palette.push((k + 1) << 8 | k);
    std::mt19937 random(7);
    auto log = std::make_shared<WindowLog>();
    RecordingWindow window(log);
    // Every index width, wider cells than the indices need, and raw cells.
    for (unsigned width : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 16u, 20u}) {
        bool raw = width == 20;
        DenseArray cells(static_cast<uint8_t>(width), 4096);
        uint32_t limit = raw ? 1u << 20 : width >= 7 ? 100u : 1u << width;
        for (uint32_t i = 0; width != 0 && i < 4096; ++i) cells.set(i, static_cast<uint32_t>(random() % limit));
        const Bytes payload = raw ? serialize(DenseArray(0, 0), cells) : serialize(palette, cells);
        const Bytes stored = cat({payload, le32(0), le32(0)});
        for (int before : {0, 3, 4096}) { // nothing, palette cells, raw cells
            std::string what = "width " + std::to_string(width) + " over " + std::to_string(before);
            auto loaded = before == 0 ? makeChunk() : filledChunk(before);
            ASSERT_EQ(loaded->deserializeSaved(stored.data(), stored.size()), stored.size()) << what;
            expectReadsMatchPacked(*loaded, "stored " + what);
            auto received = before == 0 ? makeChunk() : filledChunk(before);
            ASSERT_EQ(received->fromNetworkPayload(payload.data(), payload.size(), window), payload.size()) << what;
            expectReadsMatchPacked(*received, "received " + what);
            // A copy keeps its own indices.
            Chunk copy(*loaded);
            loaded->setBlockAndMeta({1, 2, 3}, 0x7777, 7);
            EXPECT_EQ(loaded->getBlockAndMeta({1, 2, 3}), (std::pair<int, uint8_t>{0x7777, 7})) << what;
            expectReadsMatchPacked(copy, "copy " + what);
            EXPECT_EQ(valueAt(copy, 0x321), packedValueAt(*received, 0x321)) << what;
        }
    }
}

// Loading a uniform chunk over one with varied cells, then writing one cell:
// every other cell still reads the uniform value, nothing left of before.
TEST(ChunkTest, OneWriteAfterLoadingAUniformChunkChangesOneCell) {
    auto uniform = makeChunk();
    uniform->prefill(4, 1);
    Bytes stored;
    uniform->saveInto(stored);
    for (int before : {3, 100, 4096}) {
        auto chunk = filledChunk(before);
        ASSERT_TRUE(chunk->deserializeSaved(stored)) << before;
        chunk->setBlockAndMeta({15, 15, 15}, 5, 0);
        std::array<uint32_t, 4096> expected;
        expected.fill(0x401);
        expected[4095] = 0x500;
        expectCells(*chunk, expected);
    }
}

TEST(ChunkTest, ReadyOnlyOnceLoadedUnderReadyNodes) {
    testutil::GridWorld world;
    world.holdNodes = true;
    auto root = std::make_shared<WorldGridNode>(nullptr, Position{0, 0, 0}, 0);
    std::shared_ptr<WorldGridNode> node = root;
    for (int level = 6; level >= 0; --level) node = node->walkDown(world, {0, 0, 0}, true);
    Chunk chunk(node, {0, 0, 0});
    for (auto& n : world.created) n->markLoaded();
    EXPECT_FALSE(chunk.isReady()); // loading, though every node is ready
    root->markLoaded();
    EXPECT_FALSE(chunk.isReady());

    Chunk held(node, {0, 0, 0});
    auto fresh = std::make_shared<WorldGridNode>(nullptr, Position{0, 0, 0}, 0);
    Chunk waiting(fresh->walkDown(world, {0, 0, 0}, true), {0, 0, 0});
    waiting.markLoadingComplete();
    EXPECT_FALSE(waiting.isReady()); // its node is not loaded

    chunk.markLoadingComplete();
    EXPECT_TRUE(chunk.isReady());
    Chunk alone(nullptr, {0, 0, 0});
    EXPECT_FALSE(alone.isReady());
    alone.markLoadingComplete();
    EXPECT_TRUE(alone.isReady());
}

// The client's side: a first payload completes loading and goes to the
// window; with the encoder's grid ready, a payload refreshes every block
// (z, then y, then x) only when it changes something.
TEST(ChunkTest, ReceivedPayloadsReachTheWindowAndTheEncoder) {
    startPool();
    auto log = std::make_shared<WindowLog>();
    RecordingWindow window(log);
    auto source = filledChunk(6);
    Bytes payload;
    source->toNetworkPayload(payload);

    auto chunk = makeChunk({32, -48, 0});
    ASSERT_NE(chunk->fromNetworkPayload(payload.data(), payload.size(), window), 0u);
    EXPECT_FALSE(chunk->isLoading());
    ASSERT_EQ(log->received.size(), 1u);
    EXPECT_EQ(log->received[0], chunk.get());
    ASSERT_NE(chunk->fromNetworkPayload(payload.data(), payload.size(), window), 0u);
    EXPECT_EQ(log->received.size(), 1u); // only the first is handed over

    chunk->beginGridGeneration(window);
    awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
    ASSERT_TRUE(chunk->isEncoderReady());
    EXPECT_EQ(log->grids, 1);
    ASSERT_NE(chunk->fromNetworkPayload(payload.data(), payload.size(), window), 0u);
    EXPECT_TRUE(log->refreshed.empty());

    source->setBlockAndMeta({0, 0, 0}, 99, 1);
    payload.clear();
    source->toNetworkPayload(payload);
    ASSERT_NE(chunk->fromNetworkPayload(payload.data(), payload.size(), window), 0u);
    ASSERT_EQ(log->refreshed.size(), 4096u);
    EXPECT_EQ(log->refreshed[0], (Position{32, -48, 0}));
    EXPECT_EQ(log->refreshed[1], (Position{33, -48, 0}));
    EXPECT_EQ(log->refreshed[16], (Position{32, -47, 0}));
    EXPECT_EQ(log->refreshed[4095], (Position{47, -33, 15}));
    EXPECT_EQ(chunk->getBlockAndMeta({0, 0, 0}), (std::pair<int, uint8_t>{99, 1}));
}

// Grid jobs work on copies; an edit while one runs marks the grid outdated
// and the next encode attempt starts another job instead of encoding.
TEST(ChunkTest, EncoderCycle) {
    startPool();
    auto log = std::make_shared<WindowLog>();
    RecordingWindow window(log);
    auto chunk = makeChunk();
    EXPECT_TRUE(chunk->tryEncodeIntoSVO()); // no encoder
    EXPECT_TRUE(chunk->purgeVoxels());
    chunk->markLoadingComplete();

    log->holdGrids = true;
    chunk->beginGridGeneration(window);
    chunk->setBlockAndMeta({0, 0, 0}, 4, 0);
    chunk->onBlockUpdated({0, 0, 0}); // while the grid job runs
    EXPECT_FALSE(chunk->tryEncodeIntoSVO());
    log->holdGrids = false;
    awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
    EXPECT_TRUE(log->refreshed.empty());
    EXPECT_TRUE(chunk->isGridOutdated());
    EXPECT_FALSE(chunk->tryEncodeIntoSVO()); // outdated: a new grid job
    awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
    EXPECT_EQ(log->grids, 2);
    EXPECT_TRUE(chunk->tryEncodeIntoSVO());
    EXPECT_EQ(log->encodes, 1);

    chunk->onBlockUpdated({1, 2, 3}); // grid ready: refreshed at once
    chunk->refreshBlock({2, 2, 3});
    EXPECT_EQ(log->refreshed, (std::vector<Position>{{1, 2, 3}, {2, 2, 3}}));
    EXPECT_FALSE(chunk->hasBlockEffects());

    EXPECT_TRUE(chunk->purgeVoxels());
    EXPECT_EQ(log->detaches, 1);
    EXPECT_FALSE(chunk->hasEncoder());

    testutil::expectCrash([&] {
        initAsync(); // the pool's threads stay behind in the parent
        auto twice = makeChunk();
        twice->beginGridGeneration(window);
        twice->beginGridGeneration(window);
    }, "Sanity check failed: Chunk::beginGridGeneration: encoder already exists.");
}

// The encoder stays while the load job holds it (the chunk is loading), and
// goes once the chunk has loaded, ready or not: a loaded chunk whose grid
// node is still loading may have been encoded, and is purged without a word
// to the encoder.
TEST(ChunkTest, DetachWaitsForTheLoadJobOnly) {
    startPool();
    auto log = std::make_shared<WindowLog>();
    RecordingWindow window(log);
    auto chunk = makeChunk();
    chunk->beginGridGeneration(window);
    awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
    chunk->detach(); // still loading: nothing happens
    EXPECT_TRUE(chunk->hasEncoder());
    EXPECT_EQ(log->detaches, 0);
    chunk->markLoadingComplete();
    EXPECT_TRUE(chunk->purgeVoxels());
    EXPECT_FALSE(chunk->hasEncoder());
    EXPECT_EQ(log->detaches, 1);

    testutil::GridWorld world;
    world.holdNodes = true;
    auto root = std::make_shared<WorldGridNode>(nullptr, Position{0, 0, 0}, 0);
    auto waiting = std::make_shared<Chunk>(root->walkDown(world, {0, 0, 0}, true), Position{0, 0, 0});
    waiting->beginGridGeneration(window);
    awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
    waiting->markLoadingComplete();
    ASSERT_FALSE(waiting->isReady());
    waiting->detach();
    EXPECT_FALSE(waiting->hasEncoder());
    EXPECT_EQ(log->detaches, 2);
}

// A background save hands a round of chunks to a worker, which encodes them
// later. Whichever comes first, the worker's encoding or the chunk's next
// edit, the round holds the chunk as it was when handed over, and the edit
// leaves the chunk queued for the next round.
TEST(ChunkSaveRound, TheRoundHoldsTheChunkAsHandedOver) {
    const struct {
        const char* what;
        std::function<void(Chunk&)> edit;
    } edits[] = {
        {"a cell", [](Chunk& c) { c.setBlockAndMeta({1, 2, 3}, 77, 5); }},
        {"an anchor set", [](Chunk& c) { c.setAnchor({9, 9, 9}, {1, 1, 1}); }},
        {"an anchor cleared", [](Chunk& c) { c.clearAnchor({5, 6, 7}); }},
        {"a monitor", [](Chunk& c) { c.getMonitors().push_back({4, 4, 4}); }},
    };
    for (const auto& e : edits)
        for (bool editFirst : {true, false}) {
            SCOPED_TRACE(std::string(e.what) + (editFirst ? ", edited first" : ", taken first"));
            auto chunk = filledChunk(40);
            Bytes handed;
            chunk->saveInto(handed);
            auto round = std::make_shared<ChunkSaveRound>(ChunkSaveRound{5, false});
            chunk->queueForSave(round);
            EXPECT_TRUE(chunk->getNeedsSaving());
            round->handedOver = true;
            EXPECT_FALSE(chunk->getNeedsSaving());
            EXPECT_EQ(chunk->getSavedGeneration(), std::optional<uint64_t>(5));

            Bytes taken;
            if (editFirst) e.edit(*chunk);
            EXPECT_TRUE(chunk->takeSavedBytes(5, taken));
            if (!editFirst) e.edit(*chunk);
            EXPECT_EQ(taken, handed);
            Bytes again;
            EXPECT_FALSE(chunk->takeSavedBytes(5, again)) << "one entry per chunk and round";

            Bytes now;
            chunk->saveInto(now);
            EXPECT_NE(now, handed);
            chunk->queueForSave(std::make_shared<ChunkSaveRound>(ChunkSaveRound{6, false}));
            EXPECT_TRUE(chunk->getNeedsSaving());
            EXPECT_EQ(chunk->getSavedGeneration(), std::optional<uint64_t>(5));
        }
}

TEST(ChunkSaveRound, QueueingAgainKeepsTheHandedBytesAndDamagedChunksGiveNone) {
    // Queued into the next round before the worker came to it, with no edit.
    auto chunk = filledChunk(3);
    Bytes handed;
    chunk->saveInto(handed);
    auto round = std::make_shared<ChunkSaveRound>(ChunkSaveRound{2, false});
    chunk->queueForSave(round);
    round->handedOver = true;
    chunk->queueForSave(std::make_shared<ChunkSaveRound>(ChunkSaveRound{3, false}));
    chunk->setBlockAndMeta({0, 0, 0}, 9, 9);
    Bytes taken;
    EXPECT_TRUE(chunk->takeSavedBytes(2, taken));
    EXPECT_EQ(taken, handed);

    auto damaged = makeChunk();
    damaged->markDamaged();
    auto damagedRound = std::make_shared<ChunkSaveRound>(ChunkSaveRound{2, false});
    damaged->queueForSave(damagedRound);
    damagedRound->handedOver = true;
    EXPECT_FALSE(damaged->takeSavedBytes(2, taken));
    EXPECT_EQ(damaged->getSavedGeneration(), std::nullopt);
}

// A worker takes a round's bytes while the world thread edits the same
// chunks: every chunk is taken as handed over, however the two interleave.
TEST(ChunkSaveConcurrency, EditsWhileAWorkerTakesTheRound) {
    constexpr int count = 48;
    std::vector<std::shared_ptr<Chunk>> chunks;
    std::vector<Bytes> handed(count), taken(count);
    auto round = std::make_shared<ChunkSaveRound>(ChunkSaveRound{1, false});
    for (int k = 0; k < count; ++k) {
        chunks.push_back(makeChunk({16 * k, 0, 0}));
        for (int i = 0; i < 4096; i += 7) chunks[k]->setBlockAndMeta(localOf(i), k + 1, static_cast<uint8_t>(i));
        chunks[k]->saveInto(handed[k]);
        chunks[k]->queueForSave(round);
    }
    round->handedOver = true;
    std::vector<char> took(count, 0);
    std::thread worker([&] {
        for (int k = 0; k < count; ++k) took[k] = chunks[k]->takeSavedBytes(1, taken[k]);
    });
    auto next = std::make_shared<ChunkSaveRound>(ChunkSaveRound{2, false});
    for (int k = count - 1; k >= 0; --k) {
        for (int i = 0; i < 4096; i += 5) chunks[k]->setBlockAndMeta(localOf(i), 500 + k, 1);
        chunks[k]->getMonitors().push_back({k, k, k});
        chunks[k]->queueForSave(next);
    }
    worker.join();
    for (int k = 0; k < count; ++k) {
        EXPECT_TRUE(took[k]) << k;
        EXPECT_EQ(taken[k], handed[k]) << k;
        EXPECT_TRUE(chunks[k]->getNeedsSaving()) << k;
    }
}

} // namespace chunk_test
