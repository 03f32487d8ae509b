#include "World/LocalWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "World/Chunk.h"
#include "World/WorldView.h"
#include "blocks/Block.h"
#include "core/Async.h"
#include "core/Log.h"
#include "platform/Clock.h"
#include "devtool/StoreFixture.h"
#include "support/ChunkWait.h"
#include "support/MachineFixtures.h"
#include "support/OldWorld.h"
#include "support/SimulatedDisk.h"
#include "support/TestUtil.h"
#include "support/ToolWorld.h"
#include "support/WorldFixtures.h"
#include "support/WorldgenFixtures.h"
#include "support/WorldClosing.h"
#include "worldgen/WorldTypeRegistry.h"

namespace local_world_test {

using Position = World::Position;
using Signal = LocalWorld::ScheduledSignal;

// The project clock, driven by the tests.
std::atomic<uint64_t> clockMs{0};
uint64_t testClock() { return clockMs.load(); }

// Records the signals delivered to it.
class ListenerBlock : public Block {
public:
    explicit ListenerBlock(std::string name) : Block(std::move(name), "", 1.0f) {}
    void loadBlockSprites(BlockAtlas&, Bitmap&, VoxelSprite&) override {}
    uint32_t getBlockSprite(Position, uint8_t, World&) override { return 0; }
    bool isFullyOpaque() override { return true; }
    void onSignal(LocalWorld& world, Position position, uint32_t key) override {
        delivered.push_back({world.getWorldTime(), Signal{position.x, position.y, position.z, key}});
    }
    std::vector<std::pair<uint64_t, Signal>> delivered;
};

bool awaitSaved(LocalWorld& world) {
    auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (world.isSaveInProgress())
        if (std::chrono::steady_clock::now() > until) return false;
        else std::this_thread::yield();
    return true;
}

class LocalWorldTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initAsync(); }
    void SetUp() override {
        Log::init(dir.file("test.log"));
        worldTypeRegistry.registerAllWorldTypes();
        listener = &blockRegistry.registerBlock<ListenerBlock>("test:listener");
        clockMs = (uint64_t(1) << 32) + 5000;
        platform::setMillisSource(testClock);
    }
    void TearDown() override {
        awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
        platform::setMillisSource(nullptr);
        worldTypeRegistry.shutdown();
    }

    std::string makeWorld(const std::vector<std::string>& args) {
        std::string name = args[0] + ".kelmorvane";
        EXPECT_EQ(testutil::toolWorld(dir.path(), name, {args.begin() + 1, args.end()}), 0);
        return dir.file(name);
    }

    // Closes the world and waits until its final commit is on disk.
    static void closeAndPurge(LocalWorld& world) {
        testutil::closeAndPurge(world);
        world.doShutdownSanityChecks();
    }

    testutil::TempDir dir;
    // The block catalogue, which holds every block the generators place.
    testutil::ScopedBlockNames blocks{{}};
    ListenerBlock* listener = nullptr;
};

// Worlds made by the developer tool open, generate their chunks, save a
// change and come back with it, their clocks and their signals.
TEST_F(LocalWorldTest, FlatAndSurvivalWorldsOpenGenerateSaveAndReopen) {
    const std::vector<std::vector<std::string>> worlds = {{"flat", "main:flat", "main:air*2", "main:air"},
                                                          {"survival", "main:survival", "7"}};
    for (const auto& args : worlds) {
        std::string path = makeWorld(args);
        const Position edited(3, -5, 20);
        {
            LocalWorld world(path);
            ASSERT_EQ(world.getFatalError(), "") << args[0];
            EXPECT_EQ(world.getWorldTime(), 0u);
            EXPECT_EQ(world.getTimeOfDay(), 3600);
            {
                ChunkHandle handle = world.requestChunk(edited);
                std::shared_ptr<Chunk> chunk = handle;
                ASSERT_TRUE(testutil::awaitReady(chunk)) << args[0];
                chunk->setBlockAndMeta({3, -5 & 15, 20 & 15}, world.getBlockId("test:listener"), 6);
                world.markNeedsSaving(chunk);
            }
            world.sendSignal(edited, 77, 10);
            for (int step = 0; step < 5; ++step) world.update();
            closeAndPurge(world);
        }
        LocalWorld again(path);
        ASSERT_EQ(again.getFatalError(), "") << args[0];
        EXPECT_EQ(again.getWorldTime(), 5u);
        EXPECT_EQ(again.getTimeOfDay(), 3605);
        EXPECT_EQ(again.getPendingSignals(), (LocalWorld::PendingSignals{{10, {Signal{3, -5, 20, 77}}}}));
        {
            ChunkHandle handle = again.requestChunk(edited);
            ASSERT_TRUE(testutil::awaitReady(handle));
            EXPECT_EQ(again.getBlockAt(edited), listener) << args[0];
            EXPECT_EQ(again.getBlockMeta(edited), 6);
            // The signal comes at its tick.
            for (int step = 5; step <= 10; ++step) again.update();
        }
        ASSERT_EQ(listener->delivered.size(), 1u);
        EXPECT_EQ(listener->delivered[0].first, 10u);
        closeAndPurge(again);
        listener->delivered.clear();
    }
}

// A component file of a kind this build lacks is reported when the world
// opens, kept, and stops nothing.
TEST_F(LocalWorldTest, UnknownComponentFilesAreReportedOnOpening) {
    std::string path = makeWorld({"w", "main:survival", "7"});
    {
        AtomicDataStore store;
        ASSERT_TRUE(store.open(path));
        ASSERT_TRUE(store.update({{"wgrid/lvl1/x0/y0/z0/comp_mod.gears.dat", {1, 2}}}, 1).empty());
    }
    std::vector<uint8_t> kept;
    {
        LocalWorld world(path);
        EXPECT_EQ(world.getFatalError(), "");
        EXPECT_EQ(testutil::logMessagesWith(dir.file("test.log"), "does not know").size(), 1u);
        EXPECT_TRUE(world.getStore().read("wgrid/lvl1/x0/y0/z0/comp_mod.gears.dat", kept));
        closeAndPurge(world);
    }
    kept.clear();
    AtomicDataStore after;
    ASSERT_TRUE(after.open(path));
    EXPECT_TRUE(after.read("wgrid/lvl1/x0/y0/z0/comp_mod.gears.dat", kept));
    EXPECT_EQ(kept, (std::vector<uint8_t>{1, 2}));
}

// A world whose commits refuse the entries the test names, as a store
// refuses what it cannot hold.
class RefusingWorld : public LocalWorld {
public:
    using LocalWorld::LocalWorld;
    std::vector<std::string> commitFiles(const DataUpdatePlanner::Files& files, uint64_t generation) override {
        DataUpdatePlanner::Files kept;
        std::vector<std::string> refused;
        for (const auto& [name, contents] : files) {
            if (refuse.load() && name == refusedName) refused.push_back(name);
            else kept.emplace(name, contents);
        }
        store.update(kept, generation);
        return refused;
    }
    std::string refusedName;
    std::atomic<bool> refuse{true};
};

// A chunk counts as saved only once the commit holding it has stored it: a
// refused entry keeps its chunk in memory and queued for the next save, so
// the purge never drops its edit. A refusal by the final commit is reported
// and closing still ends.
TEST_F(LocalWorldTest, RefusedChunksStayDirtyUntilSaved) {
    std::string path = makeWorld({"w", "main:survival", "7"});
    const Position a(0, 0, 0), b(16, 0, 0);
    {
        RefusingWorld world(path);
        ASSERT_EQ(world.getFatalError(), "");
        world.refusedName = "wgrid/lvl0/x0/y0/z0/blocks.dat";
        int id = world.getBlockId("test:listener");
        std::shared_ptr<Chunk> chunkA, chunkB;
        {
            ChunkHandle handleA = world.requestChunk(a), handleB = world.requestChunk(b);
            chunkA = handleA;
            chunkB = handleB;
            ASSERT_TRUE(testutil::awaitReady(chunkA));
            ASSERT_TRUE(testutil::awaitReady(chunkB));
            chunkA->setBlockAndMeta({1, 1, 1}, id, 1);
            chunkB->setBlockAndMeta({1, 1, 1}, id, 2);
            world.markNeedsSaving(chunkA);
            world.markNeedsSaving(chunkB);
        }
        clockMs += 2001;
        world.update();
        EXPECT_EQ(world.getSavesStarted(), 1u);
        ASSERT_TRUE(awaitSaved(world));
        for (int pass = 0; pass < 3; ++pass) world.update();
        EXPECT_TRUE(chunkB->isPurged());
        EXPECT_FALSE(chunkA->isPurged());
        EXPECT_TRUE(chunkA->getNeedsSaving());
        EXPECT_EQ(testutil::logMessagesWith(dir.file("test.log"), "could not be saved; it stays").size(), 1u);

        // Stored by the next save, then free to go.
        world.refuse = false;
        clockMs += 2001;
        world.update();
        ASSERT_TRUE(awaitSaved(world));
        for (int pass = 0; pass < 3; ++pass) world.update();
        EXPECT_TRUE(chunkA->isPurged());
        closeAndPurge(world);
    }
    {
        LocalWorld again(path);
        ASSERT_EQ(again.getFatalError(), "");
        ChunkHandle handleA = again.requestChunk(a), handleB = again.requestChunk(b);
        ASSERT_TRUE(testutil::awaitReady(handleA));
        ASSERT_TRUE(testutil::awaitReady(handleB));
        EXPECT_EQ(again.getBlockMeta({1, 1, 1}), 1);
        EXPECT_EQ(again.getBlockMeta({17, 1, 1}), 2);
    }
    awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);

    // Refused by the final commit: reported, and closing ends.
    RefusingWorld last(path);
    last.refusedName = "wgrid/lvl0/x0/y0/z0/blocks.dat";
    {
        ChunkHandle handle = last.requestChunk(a);
        std::shared_ptr<Chunk> chunk = handle;
        ASSERT_TRUE(testutil::awaitReady(chunk));
        chunk->setBlockAndMeta({1, 1, 1}, last.getBlockId("test:listener"), 9);
        last.markNeedsSaving(chunk);
    }
    closeAndPurge(last);
    EXPECT_EQ(testutil::logMessagesWith(dir.file("test.log"), "could not be saved when the world closed").size(), 1u);
}

// The step that starts a background save only hands the changed chunks to
// the pool. A chunk edited again at once, before or after the pool encoded
// it, is stored as it was when the save started and stays queued with its
// new edit for the next save.
TEST_F(LocalWorldTest, ChunksEditedWhileASaveRunsAreSavedAsTheyWereWhenItStarted) {
    LocalWorld world(makeWorld({"w", "main:survival", "7"}));
    ASSERT_EQ(world.getFatalError(), "");
    int id = world.getBlockId("test:listener");
    const std::vector<Position> corners = {{0, 0, 0}, {16, 0, 0}, {32, 0, 0}, {0, 16, 0}};
    std::vector<ChunkHandle> handles;
    std::vector<std::shared_ptr<Chunk>> chunks;
    for (const Position& corner : corners) {
        handles.push_back(world.requestChunk(corner));
        chunks.push_back(handles.back());
        ASSERT_TRUE(testutil::awaitReady(chunks.back()));
    }
    auto storedMeta = [&](const std::shared_ptr<Chunk>& chunk) {
        std::vector<uint8_t> bytes;
        if (!world.getStore().read(chunk->getGridFilePath(), bytes)) return -1;
        Chunk stored(nullptr, chunk->getPosition());
        if (!stored.deserializeSaved(bytes)) return -2;
        return int(stored.getBlockAndMeta({1, 1, 1}).second);
    };

    for (const std::shared_ptr<Chunk>& chunk : chunks) {
        chunk->setBlockAndMeta({1, 1, 1}, id, 1);
        world.markNeedsSaving(chunk);
    }
    clockMs += 2001;
    world.update();
    ASSERT_EQ(world.getSavesStarted(), 1u);
    // Every chunk but the last is edited again while the save runs.
    for (size_t k = 0; k + 1 < chunks.size(); ++k) {
        chunks[k]->setBlockAndMeta({1, 1, 1}, id, 2);
        world.markNeedsSaving(chunks[k]);
    }
    ASSERT_TRUE(awaitSaved(world));
    world.update();
    for (size_t k = 0; k < chunks.size(); ++k) {
        EXPECT_EQ(storedMeta(chunks[k]), 1) << k;
        EXPECT_EQ(chunks[k]->getNeedsSaving(), k + 1 < chunks.size()) << k;
        EXPECT_EQ(world.canPurgeChunk(*chunks[k]), k + 1 == chunks.size()) << k;
    }

    clockMs += 2001;
    world.update();
    ASSERT_TRUE(awaitSaved(world));
    world.update();
    for (size_t k = 0; k < chunks.size(); ++k) {
        EXPECT_EQ(storedMeta(chunks[k]), k + 1 < chunks.size() ? 2 : 1) << k;
        EXPECT_FALSE(chunks[k]->getNeedsSaving()) << k;
        EXPECT_TRUE(world.canPurgeChunk(*chunks[k])) << k;
    }
    chunks.clear();
    handles.clear();
    closeAndPurge(world);
}

// A world of an older build does not open as it is: its header is refused
// with the decoder's reason. Upgraded by the tool's copy, it opens and its
// chunks load whole, exactly as stored.
TEST_F(LocalWorldTest, AnOlderWorldOpensOnlyOnceUpgraded) {
    testutil::HeaderFields fields;
    fields.version = Version{0, 0, 15};
    fields.typeID = "main:survival";
    fields.settings = {99, 0, 0, 0, 0, 0, 0, 0};
    fields.blockTable = oldworld::oldBlockTable();
    storefixture::Files entries = oldworld::worldOfVersion(15);
    entries["windex.dat"] = testutil::makeHeader(fields);
    storefixture::makeStore(dir.file("old.kelmorvane"), {entries});
    {
        LocalWorld old(dir.file("old.kelmorvane"));
        EXPECT_NE(old.getFatalError(), "");
        old.update();
        EXPECT_EQ(old.getWorldTime(), 0u);
    }

    ASSERT_EQ(testutil::runProgram("kelmorvane-devtool", {"wclone", "old.kelmorvane", "new.kelmorvane"}, dir.path())
                  .exitCode,
              0);
    storefixture::Files stored = storefixture::readAll(dir.file("new.kelmorvane"));
    LocalWorld world(dir.file("new.kelmorvane"));
    ASSERT_EQ(world.getFatalError(), "");
    std::vector<std::string> table = oldworld::upgradedBlockTable();
    ASSERT_GE(world.getBlockTable().size(), table.size());
    EXPECT_EQ(std::vector<std::string>(world.getBlockTable().begin(), world.getBlockTable().begin() + table.size()),
              table);
    int chunks = 0;
    for (const auto& [name, contents] : stored) {
        int x, y, z, end = 0;
        if (std::sscanf(name.c_str(), "wgrid/lvl0/x%d/y%d/z%d/blocks.dat%n", &x, &y, &z, &end) != 3 ||
            end != static_cast<int>(name.size()))
            continue;
        ++chunks;
        ChunkHandle handle = world.requestChunk({x, y, z});
        std::shared_ptr<Chunk> chunk = handle;
        ASSERT_TRUE(testutil::awaitReady(chunk)) << name;
        EXPECT_FALSE(chunk->isDamaged()) << name;
        std::vector<uint8_t> again;
        chunk->saveInto(again);
        EXPECT_EQ(again, contents) << name;
    }
    EXPECT_EQ(chunks, static_cast<int>(oldworld::chunkSpecs().size()));
    closeAndPurge(world);
}

TEST_F(LocalWorldTest, AWorldThatDoesNotOpenStandsStill) {
    LocalWorld world(dir.file("missing.kelmorvane"));
    EXPECT_NE(world.getFatalError(), "");
    world.update();
    EXPECT_EQ(world.getWorldTime(), 0u);
    EXPECT_EQ(world.getTimeOfDay(), 3600);
}

// No save before 2000 ms have passed since the last one ended, one after,
// with the project clock past 2^32 ms; the last tick of the day wraps.
TEST_F(LocalWorldTest, SavesAtMostEveryTwoSecondsWithALargeClock) {
    LocalWorld world(makeWorld({"w", "main:survival", "7"}));
    ASSERT_EQ(world.getFatalError(), "");
    const struct {
        uint64_t advance;
        uint64_t saves;
    } steps[] = {{1000, 0}, {1000, 0}, {1, 1}, {0, 1}, {1999, 1}, {2, 2}, {5000, 3}};
    for (const auto& s : steps) {
        clockMs += s.advance;
        world.update();
        EXPECT_EQ(world.getSavesStarted(), s.saves) << clockMs.load();
        ASSERT_TRUE(awaitSaved(world));
    }
    world.setTimeOfDay(86399);
    world.update();
    EXPECT_EQ(world.getTimeOfDay(), 0);
    closeAndPurge(world);
}

// A time of day outside the day in "dynamic.dat" is reduced into the day as
// the world opens, so that the clock's step cannot overflow.
TEST_F(LocalWorldTest, ATimeOfDayOutsideTheDayIsReducedAtOpening) {
    const std::string path = makeWorld({"w", "main:survival", "7"});
    {
        AtomicDataStore store;
        ASSERT_TRUE(store.open(path)) << store.getError();
        std::vector<uint8_t> dynamic;
        LocalWorld::encodeDynamicState(dynamic, 7, 0x7FFFFFFF, {});
        store.update({{"dynamic.dat", dynamic}}, 1);
    }
    LocalWorld world(path);
    ASSERT_EQ(world.getFatalError(), "");
    EXPECT_EQ(world.getTimeOfDay(), 0x7FFFFFFF % 86400);
    world.update();
    EXPECT_EQ(world.getTimeOfDay(), 0x7FFFFFFF % 86400 + 1);
    EXPECT_EQ(world.getWorldTime(), 8u);
    closeAndPurge(world);
}

// A world destroyed while its chunk loads are queued or running waits for
// the running ones and drops the others: none of them uses the world, its
// store or its generator after it has gone.
TEST_F(LocalWorldTest, ADestroyedWorldOutlivesItsChunkLoads) {
    const std::string path = makeWorld({"w", "main:survival", "7"});
    for (int round = 0; round < 3; ++round) {
        auto world = std::make_unique<LocalWorld>(path);
        ASSERT_EQ(world->getFatalError(), "");
        {
            std::vector<ChunkHandle> handles;
            for (int x = 0; x < 8; ++x)
                for (int y = 0; y < 8; ++y)
                    for (int z = 0; z < 4; ++z) handles.push_back(world->requestChunk({16 * x, 16 * y, 16 * z}));
        }
        world.reset();
        // What is left in the queues belongs to no world any more.
        awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
    }
}

// A world file's layer whose reads on threads other than the opening one
// wait while `held` is set.
class HeldReadsFile : public StoreFile {
public:
    HeldReadsFile(std::unique_ptr<StoreFile> inner, std::atomic<bool>& held) : inner(std::move(inner)), held(held) {}
    bool create(const std::string& path) override { return inner->create(path); }
    bool open(const std::string& path) override { return inner->open(path); }
    bool lock() override { return inner->lock(); }
    void close() override { inner->close(); }
    bool read(uint64_t offset, void* buffer, uint64_t length) override {
        if (std::this_thread::get_id() != opener)
            while (held.load()) std::this_thread::yield();
        return inner->read(offset, buffer, length);
    }
    bool write(uint64_t offset, const void* buffer, uint64_t length) override {
        return inner->write(offset, buffer, length);
    }
    bool sync() override { return inner->sync(); }
    uint64_t size() override { return inner->size(); }

private:
    std::unique_ptr<StoreFile> inner;
    std::atomic<bool>& held;
    std::thread::id opener = std::this_thread::get_id();
};

// Chunk-load reports to the host below, before and after its constructor
// has run to its end.
std::atomic<bool> hostBuilt{false};
std::atomic<int> reportsBeforeBuilt{0}, reportsAfterBuilt{0};

// A host whose constructor lets the loads that the opening started end
// (their reads were held) and waits for them before it is done.
class ReportedHost : public LocalWorld {
public:
    ReportedHost(std::unique_ptr<StoreFile> file, std::atomic<bool>& held) : LocalWorld("world", std::move(file)) {
        held.store(false);
        awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
        hostBuilt.store(true);
    }
    void onChunkLoaded(std::shared_ptr<Chunk> chunk) override {
        (hostBuilt.load() ? reportsAfterBuilt : reportsBeforeBuilt).fetch_add(1);
        LocalWorld::onChunkLoaded(std::move(chunk));
    }
};

// Opening a world starts the loads of its machines' chunks, which may end
// before the host's constructor has: none reports to the host before it is
// whole; each does at the first step.
TEST_F(LocalWorldTest, ChunkLoadsStartedByTheOpeningReportOnceTheHostIsBuilt) {
    blockRegistry.registerBlock<testutil::TestMachineBlock>("test:machine");
    const std::string path = makeWorld({"w", "main:flat", "main:air*2", "main:air"});
    {
        LocalWorld world(path);
        ASSERT_EQ(world.getFatalError(), "");
        {
            ChunkHandle handle = world.requestChunk({0, 0, 0});
            ASSERT_TRUE(testutil::awaitReady(handle));
            ASSERT_TRUE(world.setBlockAt({1, 1, 1}, "test:machine", 0, true));
        }
        ASSERT_EQ(world.getMachines().size(), 1u);
        closeAndPurge(world);
    }
    testutil::SimulatedDisk disk;
    disk.reboot(testutil::readFile(path));
    std::atomic<bool> held{true};
    ReportedHost world(std::make_unique<HeldReadsFile>(disk.file(), held), held);
    ASSERT_EQ(world.getFatalError(), "");
    ASSERT_EQ(world.getMachines().size(), 1u);
    EXPECT_EQ(reportsBeforeBuilt.load(), 0);
    EXPECT_EQ(reportsAfterBuilt.load(), 0) << "kept for the first step";
    world.update();
    EXPECT_GE(reportsAfterBuilt.load(), 1);
    EXPECT_EQ(reportsBeforeBuilt.load(), 0);
    closeAndPurge(world);
}

// A world whose commits wait until the test lets them go.
class HeldCommitWorld : public LocalWorld {
public:
    using LocalWorld::LocalWorld;
    // A test that stops early lets a held commit end before the gate goes.
    ~HeldCommitWorld() override {
        release();
        while (isSaveInProgress()) std::this_thread::yield();
    }
    std::vector<std::string> commitFiles(const DataUpdatePlanner::Files& files, uint64_t generation) override {
        {
            std::unique_lock<std::mutex> guard(gate);
            entered = true;
            changed.notify_all();
            changed.wait(guard, [this] { return released; });
        }
        return LocalWorld::commitFiles(files, generation);
    }
    // Waits until a commit has begun.
    bool awaitEntered() {
        std::unique_lock<std::mutex> guard(gate);
        return changed.wait_for(guard, std::chrono::minutes(1), [this] { return entered; });
    }
    void release() {
        std::lock_guard<std::mutex> guard(gate);
        released = true;
        changed.notify_all();
    }

private:
    std::mutex gate;
    std::condition_variable changed;
    bool entered = false, released = false;
};

// A saved chunk may leave memory only once the commit that holds it has
// finished: while that commit is held, the chunk stays, however many steps
// pass.
TEST_F(LocalWorldTest, ASavedChunkStaysUntilItsCommitHasFinished) {
    HeldCommitWorld world(makeWorld({"w", "main:survival", "7"}));
    ASSERT_EQ(world.getFatalError(), "");
    std::shared_ptr<Chunk> chunk;
    {
        ChunkHandle handle = world.requestChunk({0, 0, 0});
        chunk = handle;
        ASSERT_TRUE(testutil::awaitReady(chunk));
        chunk->setBlockAndMeta({1, 1, 1}, world.getBlockId("test:listener"), 4);
        world.markNeedsSaving(chunk);
    }
    clockMs += 2001;
    world.update();
    ASSERT_EQ(world.getSavesStarted(), 1u);
    ASSERT_TRUE(world.awaitEntered());
    for (int step = 0; step < 5; ++step) {
        EXPECT_FALSE(world.canPurgeChunk(*chunk)) << step;
        world.update();
        EXPECT_FALSE(chunk->isPurged()) << step;
    }
    world.release();
    ASSERT_TRUE(awaitSaved(world));
    EXPECT_TRUE(world.canPurgeChunk(*chunk));
    for (int step = 0; step < 3; ++step) world.update();
    EXPECT_TRUE(chunk->isPurged());
    chunk.reset();
    closeAndPurge(world);
}

// Scheduling, merging, cancelling and delivery of signals.
TEST_F(LocalWorldTest, SignalEdges) {
    LocalWorld world(makeWorld({"w", "main:survival", "7"}));
    ASSERT_EQ(world.getFatalError(), "");
    int listenerId = world.getBlockId("test:listener");
    {
        ChunkHandle handle = world.requestChunk({0, 0, 0});
        std::shared_ptr<Chunk> chunk = handle;
        ASSERT_TRUE(testutil::awaitReady(chunk));
        chunk->setBlockAndMeta({1, 1, 1}, listenerId, 0);
        chunk->setBlockAndMeta({2, 1, 1}, listenerId, 0);
    }
    // Kept until closing, so that the cells stay as set.
    auto keep = std::make_unique<WorldView>(world);
    keep->setRetainBox({0, 0, 0, 16, 16, 16}, [](Chunk&) {}, [](Chunk&) {});

    world.sendSignal({1, 1, 1}, 5, 1);
    world.sendSignal({1, 1, 1}, 5, 1); // merged
    world.sendSignal({1, 1, 1}, 6, 1);
    world.sendSignal({2, 1, 1}, 5, 1);
    world.sendSignal({1, 1, 1}, 7, 3);
    world.sendSignal({1, 1, 1}, 8, LocalWorld::maxSignalDelay);
    // A position whose chunk is not loaded yet: delivered once it is.
    world.sendSignal({1000, 0, 0}, 9, 1);
    EXPECT_EQ(world.getPendingSignals().at(1).size(), 4u);
    world.cancelSignals({1, 1, 1}); // spares nothing here: tick 0 holds none
    EXPECT_EQ(world.getPendingSignals().at(1).size(), 2u);
    world.sendSignal({1, 1, 1}, 5, 1);
    world.sendSignal({1, 1, 1}, 6, 2);
    world.update(); // tick 0
    world.update(); // tick 1: (2,1,1)/5 and (1,1,1)/5; (1000,0,0) waits
    EXPECT_EQ(listener->delivered.size(), 2u);
    // The signal of the chunk whose load only began waits for the next step.
    const std::vector<Signal>& next = world.getPendingSignals().at(2);
    EXPECT_NE(std::find(next.begin(), next.end(), Signal{1000, 0, 0, 9}), next.end());
    // At tick 2 cancelling spares this tick's signals and drops the later ones.
    world.cancelSignals({1, 1, 1});
    EXPECT_EQ(world.getPendingSignals().count(LocalWorld::maxSignalDelay), 0u);
    world.update(); // tick 2
    world.update(); // tick 3: (1,1,1)/7 was cancelled
    ASSERT_EQ(listener->delivered.size(), 3u);
    EXPECT_EQ(listener->delivered[2], (std::pair<uint64_t, Signal>{2, Signal{1, 1, 1, 6}}));

    keep.reset();
    closeAndPurge(world);
}

// A delay outside 1 to 604800 steps is a caller error.
TEST(LocalWorldSignalDelayTest, ZeroTicksEndTheProcess) {
    std::string log = testutil::crashLogOf([] {
        LocalWorld world("missing.kelmorvane");
        world.sendSignal({0, 0, 0}, 1, 0);
    });
    EXPECT_NE(log.find("[CRASH] sendSignal() called with 0 ticks"), std::string::npos) << log;
}

TEST(LocalWorldSignalDelayTest, MoreThanSevenDaysEndTheProcess) {
    std::string log = testutil::crashLogOf([] {
        LocalWorld world("missing.kelmorvane");
        world.sendSignal({0, 0, 0}, 1, LocalWorld::maxSignalDelay + 1);
    });
    EXPECT_NE(log.find("[CRASH] sendSignal() called with 604801 ticks"), std::string::npos) << log;
}

// "dynamic.dat" byte by byte, and read back from every cut: each part only
// when whole.
TEST(LocalWorldStateTest, DynamicStateBytes) {
    std::vector<uint8_t> bytes;
    LocalWorld::encodeDynamicState(bytes, 0x0102030405060708, -2, {});
    EXPECT_EQ(bytes, (std::vector<uint8_t>{8, 7, 6, 5, 4, 3, 2, 1, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));

    LocalWorld::PendingSignals signals = {{9, {Signal{1, -1, 2, 0xF0000013}, Signal{3, 4, 5, 6}}}, {12, {Signal{0, 0, 0, 1}}}};
    bytes.clear();
    LocalWorld::encodeDynamicState(bytes, 5, 3600, signals);
    std::vector<uint8_t> expected = {5, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x0E, 0, 0, 2, 0, 0, 0,
                                     9, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0,
                                     1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 0x13, 0, 0, 0xF0,
                                     3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0,
                                     12, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,
                                     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(bytes, expected);

    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
        uint64_t time = 99;
        int tick = 3600;
        LocalWorld::PendingSignals read;
        LocalWorld::decodeDynamicState(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut), time, tick, read);
        EXPECT_EQ(time, cut >= 8 ? 5u : 99u) << cut;
        EXPECT_EQ(tick, 3600) << cut;
        if (cut == bytes.size()) EXPECT_EQ(read, signals);
        else EXPECT_LE(read.size(), 1u) << cut;
    }
    // A time of day outside the day is reduced into it.
    const struct {
        int stored, read;
    } days[] = {{0, 0},
                {86399, 86399},
                {86400, 0},
                {-1, 86399},
                {-86401, 86399},
                {0x7FFFFFFF, 11647},
                {-0x7FFFFFFF - 1, 74752}};
    for (const auto& d : days) {
        bytes.clear();
        LocalWorld::encodeDynamicState(bytes, 1, d.stored, {});
        uint64_t time = 0;
        int tick = 3600;
        LocalWorld::PendingSignals read;
        LocalWorld::decodeDynamicState(bytes, time, tick, read);
        EXPECT_EQ(tick, d.read) << d.stored;
    }

    // A count far beyond the bytes present reads nothing more.
    std::vector<uint8_t> hostile = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
    uint64_t time = 0;
    int tick = 0;
    LocalWorld::PendingSignals read;
    LocalWorld::decodeDynamicState(hostile, time, tick, read);
    EXPECT_EQ(tick, 1);
    EXPECT_TRUE(read.empty());
}

} // namespace local_world_test
