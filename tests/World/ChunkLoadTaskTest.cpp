#include "World/ChunkLoadTask.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "World/Chunk.h"
#include "World/WorldGrid.h"
#include "core/Async.h"
#include "core/Log.h"
#include "storage/DataUpdatePlanner.h"
#include "support/ChunkFixtures.h"
#include "support/ChunkWait.h"
#include "support/StoreCheck.h"
#include "support/TestUtil.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Position = Chunk::Position;
using Box = BoundingBox<cint<int>>;
using testutil::StoredWorld;

// A stored chunk: stone with a diamond (id 9) at its low corner.
Bytes storedForm(const Position& at, std::vector<glm::ivec3> monitors = {}) {
    Chunk chunk(nullptr, at);
    chunk.prefill(1, 0);
    chunk.setBlockAndMeta({0, 0, 0}, 9, 4);
    chunk.getMonitors() = std::move(monitors);
    Bytes bytes;
    chunk.saveInto(bytes);
    return bytes;
}

std::string pathOf(const Position& at) {
    return formatString("wgrid/lvl0/x$+/y$+/z$+/blocks.dat", at.x, at.y, at.z);
}

class ChunkLoadTaskTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initAsync(); }
    void SetUp() override {
        Log::init(logPath);
        ASSERT_TRUE(world.created) << world.getStore().getError();
    }
    void TearDown() override { awaitAsyncBarrier(AsyncBarrier::QueuesEmpty); }

    testutil::TempDir dir;
    std::string logPath = dir.file("test.log");
    StoredWorld world{dir.file("world.kelmorvane")};
    WorldGrid grid{world};
};

// A chunk the store holds is read from it; one it lacks is generated.
TEST_F(ChunkLoadTaskTest, ReadsStoredChunksAndGeneratesTheRest) {
    world.getStore().update({{pathOf({0, 0, 0}), storedForm({0, 0, 0}, {{7, 8, 9}})}}, 1);
    std::vector<ChunkHandle> handles{grid.requestChunk({0, 0, 0}), grid.requestChunk({16, 0, 0}),
                                     grid.requestChunk({0, 0, -16})};
    std::vector<std::shared_ptr<Chunk>> chunks(handles.begin(), handles.end());
    ASSERT_TRUE(testutil::awaitReady(chunks));

    EXPECT_EQ(chunks[0]->getBlockAndMeta({0, 0, 0}), (std::pair<int, uint8_t>{9, 4}));
    EXPECT_EQ(chunks[0]->getBlockAndMeta({1, 2, 3}), (std::pair<int, uint8_t>{1, 0}));
    EXPECT_EQ(chunks[0]->getMonitors(), (std::vector<glm::ivec3>{{7, 8, 9}}));
    EXPECT_EQ(chunks[1]->getBlockAndMeta({1, 2, 3}), (std::pair<int, uint8_t>{3, 7}));
    EXPECT_EQ(chunks[1]->getBlockAndMeta({0, 0, 0}), (std::pair<int, uint8_t>{0, 0}));
    EXPECT_EQ(chunks[2]->getBlockAndMeta({0, 0, 0}), (std::pair<int, uint8_t>{1, 0}));
    EXPECT_EQ(world.markers().calls.load(), 2);
    EXPECT_EQ(world.loaded.load(), 3);
    for (const auto& chunk : chunks) EXPECT_FALSE(chunk->isDamaged());
}

// A stored form that does not read whole is logged, its chunk marked, and
// saving it writes nothing, so the stored entry stays for repair.
TEST_F(ChunkLoadTaskTest, DamagedStoredChunkIsReportedAndNeverSavedOver) {
    const struct {
        const char* what;
        size_t keep; // bytes of the whole form kept
        bool cellsRead;
    } cases[] = {
        {"anchors cut short", 3, true},
        // The palette (8 bytes), the cells' header and 10 of their 512 bytes.
        {"cells cut after their header", 8 + 5 + 10, false},
    };
    int x = 0;
    for (const auto& c : cases) {
        Position at{x += 16, 0, 0};
        Bytes whole = storedForm(at, {{1, 2, 3}});
        ASSERT_EQ(Bytes(whole.begin() + 8, whole.begin() + 13), (Bytes{1, 0x00, 0x10, 0, 0}));
        Bytes damaged(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(c.cellsRead ? whole.size() - c.keep : c.keep));
        world.getStore().update({{pathOf(at), damaged}}, 1);
        ChunkHandle handle = grid.requestChunk(at);
        std::shared_ptr<Chunk> chunk = handle;
        ASSERT_TRUE(testutil::awaitReady({chunk}));

        EXPECT_TRUE(chunk->isDamaged()) << c.what;
        EXPECT_EQ(world.markers().calls.load(), 0) << c.what;
        EXPECT_EQ(chunk->getBlockAndMeta({0, 0, 0}), (std::pair<int, uint8_t>{c.cellsRead ? 9 : 0, c.cellsRead ? 4 : 0}));
        Log::flush();
        EXPECT_NE(testutil::readFile(logPath).find("[ERROR] The chunk at (" + std::to_string(x) + ", 0, 0) does not read "
                                                   "whole from its \"" + pathOf(at) + "\""),
                  std::string::npos)
            << c.what;

        DataUpdatePlanner planner;
        chunk->setNeedsSaving(true);
        chunk->save(planner);
        EXPECT_TRUE(planner.unpack()->empty()) << c.what;
        Bytes stored;
        ASSERT_TRUE(world.getStore().read(pathOf(at), stored));
        EXPECT_EQ(stored, damaged) << c.what;
    }
}

// A stored form whose bytes in the file do not inflate: the chunk is
// generated anew, logged and marked, and saving it writes nothing, so the
// stored bytes stay for whoever can recover them.
TEST_F(ChunkLoadTaskTest, AChunkWhoseStoredBytesDoNotInflateIsGeneratedAndNeverSavedOver) {
    const Position at{48, 0, 0};
    world.getStore().update({{pathOf(at), storedForm(at)}}, 1);
    const std::string file = dir.file("world.kelmorvane");
    const testutil::StoreImage image = testutil::checkStoreImage(testutil::readFile(file));
    ASSERT_EQ(image.problem, "");
    {
        // The stream's first byte, changed under the open store.
        std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
        out.seekp(static_cast<std::streamoff>(image.descriptorOf.at(pathOf(at)).offset + pathOf(at).size()));
        out.put('\x01');
    }
    const std::string damaged = testutil::readFile(file);
    ChunkHandle handle = grid.requestChunk(at);
    std::shared_ptr<Chunk> chunk = handle;
    ASSERT_TRUE(testutil::awaitReady({chunk}));

    EXPECT_TRUE(chunk->isDamaged());
    EXPECT_EQ(world.markers().calls.load(), 1) << "generated";
    Log::flush();
    EXPECT_NE(testutil::readFile(logPath).find("[ERROR] The chunk at (48, 0, 0) does not read from its \"" + pathOf(at) +
                                               "\" (Failed to uncompress file data.); it is generated anew and "
                                               "will not be saved over."),
              std::string::npos)
        << testutil::readFile(logPath);
    DataUpdatePlanner planner;
    chunk->setNeedsSaving(true);
    chunk->save(planner);
    EXPECT_TRUE(planner.unpack()->empty());
    EXPECT_EQ(testutil::readFile(file), damaged);
}

// A job for a purged chunk, or in a closing world, has no deadline (the pool
// drops it unrun) and does nothing when run anyway.
TEST_F(ChunkLoadTaskTest, UnwantedJobsAreDropped) {
    for (bool closing : {false, true}) {
        testutil::TempDir other;
        StoredWorld fresh(other.file("w.kelmorvane"));
        auto chunk = std::make_shared<Chunk>(nullptr, Position{0, 0, 0});
        if (closing)
            EXPECT_FALSE(fresh.beginClosing());
        else
            chunk->markPurged();
        ChunkLoadTask task(fresh, chunk, nullptr);
        EXPECT_EQ(task.getRelativeDeadline({}), std::nullopt) << closing;
        task.execute();
        dispatchTask<ChunkLoadTask>(fresh, chunk, nullptr);
        awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
        EXPECT_TRUE(chunk->isLoading()) << closing;
        EXPECT_EQ(fresh.markers().calls.load(), 0) << closing;
        EXPECT_EQ(fresh.loaded.load(), 0) << closing;
    }
}

TEST_F(ChunkLoadTaskTest, DeadlineIsTheMostUrgentAtMostOne) {
    auto chunk = std::make_shared<Chunk>(nullptr, Position{32, 0, -16});
    ChunkLoadTask task(world, chunk, nullptr);
    auto fixed = [](float value) { return [value](const glm::ivec3&) { return value; }; };
    const struct {
        std::vector<std::function<float(const glm::ivec3&)>> functions;
        float deadline;
    } cases[] = {
        {{}, 1.0f},
        {{fixed(0.7f), fixed(0.3f)}, 0.3f},
        {{fixed(2.0f)}, 1.0f},
        {{[](const glm::ivec3& at) { return (at.x - at.z) / 100.0f; }, fixed(0.9f)}, 0.48f},
    };
    for (const auto& c : cases) {
        AsyncTask::PriorityContext context{c.functions};
        std::optional<float> deadline = task.getRelativeDeadline(context);
        ASSERT_TRUE(deadline.has_value());
        EXPECT_FLOAT_EQ(*deadline, c.deadline);
    }
}

// In a window, the chunk has its encoder from the start; the load builds the
// encoder's grid from the loaded cells, leaves the grid outdated for the
// window's next encode, and hands the chunk over after the world's hook.
TEST_F(ChunkLoadTaskTest, WindowGetsTheEncoderAndTheGeneratedChunk) {
    auto log = std::make_shared<testutil::WindowLog>();
    world.setWindow(std::make_unique<testutil::RecordingWindow>(log));
    ChunkHandle handle = grid.requestChunk({-16, 16, 0});
    std::shared_ptr<Chunk> chunk = handle;
    EXPECT_TRUE(chunk->hasEncoder());
    ASSERT_TRUE(testutil::awaitReady({chunk}));
    awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);

    std::lock_guard<std::mutex> lock(log->mutex);
    EXPECT_EQ(log->grids, 1);
    EXPECT_TRUE(chunk->isEncoderReady());
    EXPECT_TRUE(chunk->isGridOutdated());
    ASSERT_EQ(log->generated.size(), 1u);
    EXPECT_EQ(log->generated[0], chunk.get());
    EXPECT_EQ(world.loaded.load(), 1);
}

// Load jobs fill chunks on the workers while the world thread waits for
// them, counts handles and reads cells once the chunks are ready.
TEST(ChunkLoadConcurrency, ChunksLoadWhileTheWorldThreadWaits) {
    initAsync();
    testutil::TempDir dir;
    StoredWorld world(dir.file("world.kelmorvane"));
    ASSERT_TRUE(world.created);
    std::map<std::string, Bytes> stored;
    for (int x = 0; x < 64; x += 32) stored[pathOf({x, 0, 0})] = storedForm({x, 0, 0});
    world.getStore().update(stored, 1);
    {
        WorldGrid grid(world);
        std::vector<std::shared_ptr<Chunk>> chunks;
        Box box(0, 0, 0, 64, 64, 32);
        grid.updateChunkCountsWithinBox(world, box, 1, [&](Chunk& chunk) { chunks.push_back(chunk.shared_from_this()); });
        ASSERT_EQ(chunks.size(), 32u);
        std::vector<ChunkHandle> handles;
        for (const auto& chunk : chunks) handles.push_back(grid.requestChunk(chunk->getPosition()));
        std::vector<ChunkHandle> copies(handles);
        ASSERT_TRUE(testutil::awaitReady(chunks));

        for (const auto& chunk : chunks) {
            EXPECT_EQ(chunk->getHandleCount(), 3);
            const Position& at = chunk->getPosition();
            bool wasStored = at.y == 0 && at.z == 0 && (at.x == 0 || at.x == 32);
            if (wasStored)
                EXPECT_EQ(chunk->getBlockAndMeta({0, 0, 0}), (std::pair<int, uint8_t>{9, 4}));
            else
                EXPECT_EQ(chunk->getBlockAndMeta({1, 2, 3}), (std::pair<int, uint8_t>{2 + (static_cast<int>(at.x) >> 4), 7}));
        }
        EXPECT_EQ(world.markers().calls.load(), 30);
        EXPECT_EQ(world.getNumLoadedChunks(), 32);

        copies.clear();
        handles.clear();
        EXPECT_TRUE(world.getPurgeQueue().empty());
        grid.updateChunkCountsWithinBox(world, box, -1, [](Chunk&) {});
        EXPECT_EQ(world.getPurgeQueue().size(), 32u);
        awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
    }
}

// Closing while jobs are queued: each job either ran whole or not at all.
TEST(ChunkLoadConcurrency, ClosingWhileLoading) {
    initAsync();
    testutil::TempDir dir;
    StoredWorld world(dir.file("world.kelmorvane"));
    ASSERT_TRUE(world.created);
    std::vector<std::shared_ptr<Chunk>> chunks;
    {
        WorldGrid grid(world);
        grid.updateChunkCountsWithinBox(world, Box(0, 0, 0, 128, 128, 64), 1,
                                        [&](Chunk& chunk) { chunks.push_back(chunk.shared_from_this()); });
        world.beginClosing();
        awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
        int loaded = 0;
        for (const auto& chunk : chunks) {
            if (chunk->isLoading()) continue;
            ++loaded;
            EXPECT_EQ(chunk->getBlockAndMeta({15, 15, 15}), (std::pair<int, uint8_t>{3, 0}));
        }
        EXPECT_EQ(loaded, world.markers().calls.load());
        EXPECT_EQ(loaded, world.loaded.load());
    }
}

} // namespace
