// A world saved over a simulated disk, the process ended after every single
// write and flush of the save, and the disk losing, keeping or tearing what
// was not flushed: the world opened again is the one of the previous save or
// of the new one, never a mix and never broken.
#include "World/LocalWorld.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "World/Chunk.h"
#include "blocks/Block.h"
#include "blocks/kinds/IMachineBlock.h"
#include "core/Async.h"
#include "core/Log.h"
#include "machines/Machine.h"
#include "serial/SerialCodec.h"
#include "platform/Clock.h"
#include "support/ChunkWait.h"
#include "support/SimulatedDisk.h"
#include "support/TestUtil.h"
#include "support/WorldgenFixtures.h"
#include "support/WorldClosing.h"
#include "worldgen/WorldTypeRegistry.h"

namespace {

using Position = World::Position;
using testutil::SimulatedCrash;
using testutil::SimulatedDisk;

// A solid block without sprites, built from a name alone, so one class can be registered as both
// "test:a" and "test:b". A cell then differs only by block name and metadata, which is what the
// sessions compare.
class PlainBlock : public Block {
public:
    explicit PlainBlock(std::string name) : Block(std::move(name), "", 1.0f) {}
    void loadBlockSprites(BlockAtlas&, Bitmap&, VoxelSprite&) override {}
    uint32_t getBlockSprite(Position, uint8_t, World&) override { return 0; }
    bool isFullyOpaque() override { return true; }
};

// A machine whose whole state is one number.
class CounterMachine : public Machine {
public:
    using Machine::Machine;
    // Writes the count with the codec that deserializeState reads it with. The two must stay a
    // pair, or a reopened machine shows another number than the one saved.
    void serializeState(std::vector<uint8_t>& out) override { SerialCodec<int32_t>::encode(out, count); }
    void deserializeState(const uint8_t* data, size_t length) override {
        SerialCodec<int32_t>::decode(data, length, count);
    }
    int32_t count = 0;
};

class CounterBlock : public PlainBlock, public IMachineBlock {
public:
    using PlainBlock::PlainBlock;
    // Each new machine starts at count 0, so the sessions call setCount after placing the block.
    std::shared_ptr<Machine> initMachine(LocalWorld& world, const Position& position) override {
        return std::make_shared<CounterMachine>(world, position);
    }
};

// The position must already hold a counter block's machine: the pointer is dereferenced and the
// cast is unchecked.
void setCount(LocalWorld& world, const Position& p, int32_t count) {
    static_cast<CounterMachine&>(*world.getMachine(p)).count = count;
}

// A world over the disk whose commits end where the disk crashes, as the
// process would.
class DiskWorld : public LocalWorld {
public:
    explicit DiskWorld(SimulatedDisk& disk) : LocalWorld("world", disk.file()) {}
    // Swallows only the simulated crash and reports it through the flag. With the empty list
    // returned as from an ordinary commit, the world can still be closed and destroyed in this
    // process; any other exception passes through.
    std::vector<std::string> commitFiles(const DataUpdatePlanner::Files& files, uint64_t generation) override {
        try {
            return LocalWorld::commitFiles(files, generation);
        } catch (const SimulatedCrash&) {
            crashed = true;
            return {};
        }
    }
    // Atomic, so the commit may set it on another thread than the one running the session.
    std::atomic<bool> crashed{false};
};

// What a reopened world shows of the changes the sessions make.
struct WorldState {
    // When this is not empty, session returns at once and the other fields keep their defaults.
    std::string fatalError;
    uint64_t worldTime = 0;
    int timeOfDay = 0;
    LocalWorld::PendingSignals signals;
    std::vector<std::pair<std::string, int>> cells;
    std::vector<std::tuple<Position, int, uint32_t, uint32_t, bool>> belts;
    // Machines in table order: position, block and state.
    std::vector<std::tuple<Position, std::string, int32_t>> machines;
    // Compares every field, and the vectors in order, so machines or belts that come back in
    // another order count as a different world.
    friend bool operator==(const WorldState&, const WorldState&) = default;
};

// Three cells that the sessions change and one, the origin, that neither touches. x = 17 and x =
// 20 lie in the chunk requested at 16, the others in the one at 0, so a save that reached only one
// chunk would show.
const Position watched[] = {{1, 1, 1}, {17, 2, 3}, {20, 5, 5}, {0, 0, 0}};

// Opens the world on the disk, makes the changes, reads its state, closes
// it with the final commit, purges and destroys it.
WorldState session(SimulatedDisk& disk, const std::function<void(LocalWorld&)>& changes, bool* crashed = nullptr) {
    WorldState state;
    {
        DiskWorld world(disk);
        state.fatalError = world.getFatalError();
        if (!state.fatalError.empty()) return state;
        {
            // The handles live in the inner block so that they are released before the world is
            // closed; the check for zero loaded chunks depends on it.
            ChunkHandle first = world.requestChunk({0, 0, 0}), second = world.requestChunk({16, 0, 0});
            EXPECT_TRUE(testutil::awaitReady(first));
            EXPECT_TRUE(testutil::awaitReady(second));
            changes(world);
            // Read before closing, so this is the state in memory, which the final commit should
            // then put on disk.
            state.worldTime = world.getWorldTime();
            state.timeOfDay = world.getTimeOfDay();
            state.signals = world.getPendingSignals();
            for (const Position& p : watched)
                state.cells.push_back({world.getBlockAt(p)->getName(), int(*world.getBlockMeta(p))});
            for (const auto& machine : world.getMachines())
                state.machines.push_back({machine->getPosition(), world.getBlockById(machine->getBlockId()).getName(),
                                          static_cast<CounterMachine&>(*machine).count});
            for (const auto& belt : world.getBeltManager().getBelts())
                state.belts.push_back({belt->start, belt->side.asNumber(), belt->length, belt->tick, belt->operational});
        }
        // Closing also lets the machines and their hold on the chunks go.
        testutil::closeAndPurge(world);
        EXPECT_EQ(world.getNumLoadedChunks(), 0);
        // Read after closing, because the final commit runs there, and before the world that holds
        // the flag is destroyed.
        if (crashed) *crashed = world.crashed;
    }
    awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
    return state;
}

// The signal is sent 100 ticks ahead and only three steps follow, so it is still pending when the
// world is saved.
void firstChanges(LocalWorld& world) {
    world.setBlockAt({1, 1, 1}, "test:a", 1, true);
    world.setBlockAt({17, 2, 3}, "test:b", 2, true);
    world.sendSignal({1, 1, 1}, 5, 100);
    for (int step = 0; step < 3; ++step) world.update();
    world.getBeltManager().acquireOperationalBelt({4, 4, 4}, Side::East);
    world.setBlockAt({3, 3, 3}, "test:counter", 0, true);
    world.setBlockAt({18, 3, 3}, "test:counter", 0, true);
    setCount(world, {3, 3, 3}, 11);
    setCount(world, {18, 3, 3}, 12);
}

// Changes every kind of state that firstChanges left: cells, signals, time, belts and machines. Of
// the new signals, the one with delay 2 comes due within the five steps and the one with delay 50
// stays pending. The counters go from 11 and 12 to 22 and 23, with one machine removed, one
// altered and one added.
void secondChanges(LocalWorld& world) {
    world.setBlockAt({1, 1, 1}, "test:b", 7, true);
    world.setBlockAt({20, 5, 5}, "test:a", 3, false);
    world.setBlockAt({17, 2, 3}, "main:air", 0, true);
    world.sendSignal({20, 5, 5}, 9, 50);
    world.sendSignal({1, 1, 1}, 6, 2);
    world.setTimeOfDay(80000);
    for (int step = 0; step < 5; ++step) world.update();
    world.getBeltManager().removeBeltSegment({4, 4, 4});
    world.getBeltManager().acquireOperationalBelt({8, 8, 8}, Side::North);
    setCount(world, {18, 3, 3}, 22);
    world.setBlockAt({3, 3, 3}, "main:air", 0, true);
    world.setBlockAt({5, 3, 3}, "test:counter", 0, true);
    setCount(world, {5, 3, 3}, 23);
}

uint64_t frozenClock() { return 50000; }

class LocalWorldCrashTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initAsync(); }
    void SetUp() override {
        Log::init(dir.file("test.log"));
        worldTypeRegistry.registerAllWorldTypes();
        blockRegistry.registerBlock<PlainBlock>("test:a");
        blockRegistry.registerBlock<PlainBlock>("test:b");
        blockRegistry.registerBlock<CounterBlock>("test:counter");
        // No background save: only the final commit writes.
        platform::setMillisSource(frozenClock);
    }
    // Queued work is waited for first, since it could still use the clock and the registry that
    // are reset next.
    void TearDown() override {
        awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
        platform::setMillisSource(nullptr);
        worldTypeRegistry.shutdown();
    }

    testutil::TempDir dir;
    testutil::ScopedBlockNames blocks{{}};
};

TEST_F(LocalWorldCrashTest, EveryWriteAndFlushOfASaveLeavesThePreviousOrTheNewWorld) {
    ASSERT_EQ(testutil::runProgram("kelmorvane-devtool", {"mkworld", "w.kelmorvane", "main:flat", "main:air*2", "main:air"},
                                   dir.path())
                  .exitCode,
              0);
    std::ifstream file(dir.file("w.kelmorvane"), std::ios::binary);
    std::string created((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(created.empty());

    auto nothing = [](LocalWorld&) {};
    SimulatedDisk disk;
    disk.reboot(created);
    const WorldState previous = session(disk, firstChanges);
    ASSERT_EQ(previous.fatalError, "");
    const std::string savedOnce = disk.durable;
    disk.reboot(savedOnce);
    // Reopening without changes must give the same state; otherwise a later mismatch could not be
    // blamed on the crash.
    ASSERT_EQ(session(disk, nothing), previous);

    // Starts again from the saved bytes, as the check above ran a whole session on this disk.
    disk.reboot(savedOnce);
    WorldState next = session(disk, secondChanges);
    // Taken before the next reboot. It bounds the loop below, which needs it to cover this one
    // session only.
    const uint64_t operations = disk.operations;
    ASSERT_GT(operations, 4u);
    // If both worlds looked alike, the loop could not tell an old world from a new one.
    ASSERT_NE(next, previous);
    disk.reboot(disk.durable);
    // Signals due by now were delivered in the session; what is read back is the rest.
    const WorldState reopened = session(disk, nothing);
    ASSERT_EQ(reopened.fatalError, "");
    EXPECT_EQ(reopened, next);

    const SimulatedDisk::Loss losses[] = {SimulatedDisk::Loss::DropAll, SimulatedDisk::Loss::KeepAll,
                                          SimulatedDisk::Loss::Random, SimulatedDisk::Loss::Shredded};
    // The fixed seed makes the random losses repeat from run to run, while sharing one generator
    // varies them between crash points.
    std::mt19937 random(77);
    int previousFound = 0, newFound = 0;
    // Both ends count: with 6 operations there would be 6 crash points and, with four kinds of
    // loss, 24 reopened worlds.
    for (uint64_t k = 1; k <= operations; ++k) {
        SimulatedDisk crashing;
        crashing.reboot(savedOnce);
        crashing.crashAfter = k;
        bool crashed = false;
        session(crashing, secondChanges, &crashed);
        // A session that ran to its end would test nothing, so every k must really stop the save.
        ASSERT_TRUE(crashed) << k;
        for (SimulatedDisk::Loss loss : losses) {
            SCOPED_TRACE(testing::Message() << "crash after operation " << k << " of " << operations << ", loss "
                                            << static_cast<int>(loss));
            // A fresh disk for each loss, because the reopening session closes its world and may
            // write too.
            SimulatedDisk after;
            after.reboot(crashing.afterCrash(loss, random));
            WorldState found = session(after, nothing);
            ASSERT_EQ(found.fatalError, "");
            EXPECT_TRUE(found == previous || found == reopened);
            (found == reopened ? newFound : previousFound)++;
        }
    }
    // Both outcomes must occur. A save that never took effect would otherwise pass, since every
    // reopened world would equal the previous one.
    EXPECT_GT(previousFound, 0);
    EXPECT_GT(newFound, 0);
}

} // namespace
