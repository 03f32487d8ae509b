/*
 * These tests check the bookkeeping shared by a machine's chunk monitor and the chunks it watches.
 * Watching a chunk puts it in the component's list and puts the machine's position in the chunk's
 * list, so both ends have to change together, and removing the machine undoes the chunk's side.
 * Loading restores only the component's end and relies on the chunk's list having been kept
 * elsewhere. The fixture builds a fresh world for each test, and the machines and handles made in
 * a test are locals that go before TearDown resets that world.
 */
#include "machines/components/ChunkMonitorComponent.h"

#include <gtest/gtest.h>

#include "World/Chunk.h"
#include "core/Async.h"
#include "support/LogCapture.h"
#include "support/MachineFixtures.h"
#include "support/TestUtil.h"
#include "support/WorldgenFixtures.h"

namespace {

using testutil::MachineWorld;
using testutil::TestMachine;
using Position = Machine::Position;

class ChunkMonitorComponentTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initAsync(); }
    void SetUp() override {
        world = std::make_unique<MachineWorld>(dir.file("w.kelmorvane"), std::vector<std::string>{"main:air"});
    }
    void TearDown() override { world.reset(); }

    testutil::LogCapture log;
    testutil::TempDir dir;
    testutil::ScopedBlockNames blocks{{}};
    std::unique_ptr<MachineWorld> world;
};

// A watch is kept on both ends, once per chunk; removal takes the machine
// off the chunk's list and marks the chunk for saving.
TEST_F(ChunkMonitorComponentTest, WatchAndUnwatch) {
    ChunkHandle near = world->readyChunk({0, 0, 0}), far = world->readyChunk({32, 0, 0});
    auto other = std::make_shared<TestMachine>(*world, Position(1, 1, 1));
    auto machine = std::make_shared<TestMachine>(*world, Position(3, 4, 5));
    ChunkMonitorComponent& monitor = machine->attach<ChunkMonitorComponent>();
    std::shared_ptr<Chunk> nearChunk = near, farChunk = far;
    // This entry belongs to another position and is there before the watch, so the test can tell
    // that removal takes out the machine's own entry and leaves the rest.
    nearChunk->getMonitors().push_back({1, 1, 1});
    monitor.monitor(near);
    // The same chunk comes through a second handle here, so duplicates have to be found by chunk
    // and not by handle.
    monitor.monitor(world->requestChunk({0, 0, 0}));
    monitor.monitor(far);
    EXPECT_EQ(monitor.getMonitoredChunks().size(), 2u);
    EXPECT_EQ(nearChunk->getMonitors(), (std::vector<glm::ivec3>{{1, 1, 1}, {3, 4, 5}}));
    EXPECT_EQ(farChunk->getMonitors(), (std::vector<glm::ivec3>{{3, 4, 5}}));
    EXPECT_TRUE(nearChunk->getNeedsSaving());
    EXPECT_TRUE(monitor.isMonitoring(*farChunk));
    EXPECT_TRUE(monitor.canBreak({2, 2, 2})) << "no rule, no refusal";

    std::vector<uint8_t> state;
    monitor.serializeState(state);
    // The state is a 32-bit little-endian count followed by three 32-bit coordinates per chunk: 4
    // + 2 * 12 = 28 bytes. The lone 32 is the x of the far chunk.
    EXPECT_EQ(state, (std::vector<uint8_t>{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 0,
                                           0, 0, 0, 0}));
    // The second machine stands at the same position, so a load that registered again would show
    // up as a second {3, 4, 5} in the far chunk's list.
    auto back = std::make_shared<TestMachine>(*world, Position(3, 4, 5));
    ChunkMonitorComponent& loaded = back->attach<ChunkMonitorComponent>();
    loaded.deserializeState(state.data(), state.size());
    EXPECT_EQ(loaded.getMonitoredChunks().size(), 2u);
    EXPECT_EQ(farChunk->getMonitors().size(), 1u) << "loading adds nothing to the chunks' lists";
    back.reset();

    // Watching has already marked the near chunk, so both flags are cleared first; if they are set
    // afterwards, the removal did it.
    nearChunk->setNeedsSaving(false);
    farChunk->setNeedsSaving(false);
    machine->onRemoving();
    EXPECT_EQ(nearChunk->getMonitors(), (std::vector<glm::ivec3>{{1, 1, 1}}));
    EXPECT_TRUE(farChunk->getMonitors().empty());
    EXPECT_TRUE(nearChunk->getNeedsSaving());
    EXPECT_TRUE(farChunk->getNeedsSaving());
}

// Rules are asked in order until one refuses; callbacks hear every change.
TEST_F(ChunkMonitorComponentTest, RulesAndCallbacks) {
    auto machine = std::make_shared<TestMachine>(*world, Position(0, 0, 0));
    ChunkMonitorComponent& monitor = machine->attach<ChunkMonitorComponent>();
    std::vector<int> asked;
    monitor.addCanBreakRule([&](const Position& p) { asked.push_back(1); return p.x != 5; });
    monitor.addCanBreakRule([&](const Position& p) { asked.push_back(2); return p.y != 5; });
    // x is 5, so the first rule refuses and the second is not reached, which leaves just 1 in the
    // list. The next position, {0, 5, 0}, passes the first rule and fails the second.
    EXPECT_FALSE(monitor.canBreak({5, 0, 0}));
    EXPECT_EQ(asked, (std::vector<int>{1}));
    EXPECT_FALSE(monitor.canBreak({0, 5, 0}));
    EXPECT_TRUE(monitor.canBreak({0, 0, 5}));
    std::vector<std::pair<int, int>> changes;
    monitor.addBlockChangedCallback([&](const Position& p, Block&, uint8_t oldMeta, Block&, uint8_t newMeta) {
        // Position and old meta are folded into one number: x 1 plus old meta 2 gives 3, paired
        // with new meta 3.
        changes.push_back({int(p.x) + oldMeta, newMeta});
    });
    Block& air = blockRegistry.getBlockByName("main:air");
    monitor.onBlockChanged({1, 0, 0}, air, 2, air, 3);
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{3, 3}}));
}

// Readiness waits for every watched chunk; a watch whose chunk lost the
// machine's entry, or a state that does not read, ends nothing.
TEST_F(ChunkMonitorComponentTest, ReadinessAndStateOutOfStep) {
    world->readyChunk({0, 0, 0});
    auto machine = std::make_shared<TestMachine>(*world, Position(0, 0, 0));
    ChunkMonitorComponent& monitor = machine->attach<ChunkMonitorComponent>();
    // The hold has to come before the state is loaded, because loading is what asks for the far
    // chunk and the test needs to see it unready.
    world->holdOtherChunks();
    // One chunk, whose x bytes 0, 0, 0, 0x10 read as 0x10000000 in little-endian order, far from
    // the chunk made ready above.
    const std::vector<uint8_t> far = {1, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0, 0};
    monitor.deserializeState(far.data(), far.size());
    ASSERT_EQ(monitor.getMonitoredChunks().size(), 1u);
    std::shared_ptr<Chunk> chunk = monitor.getMonitoredChunks()[0];
    ASSERT_FALSE(chunk->isReady());
    EXPECT_FALSE(monitor.isReady());
    EXPECT_FALSE(machine->isReady());
    world->releaseChunks();
    world->readyChunk(chunk->getPosition());
    ASSERT_TRUE(chunk->isReady());
    EXPECT_TRUE(monitor.isReady());
    EXPECT_TRUE(machine->isReady());
    // The watch came from a loaded state, so the chunk never listed this machine. Removal has to
    // get past the absent entry with a single log line.
    machine->onRemoving();
    EXPECT_EQ(log.with("did not list it").size(), 1u);

    // The count promises two chunks, which need 24 bytes, but two bytes follow. The load must
    // leave no half-read watch behind.
    const std::vector<uint8_t> cut = {2, 0, 0, 0, 1, 0};
    auto other = std::make_shared<TestMachine>(*world, Position(0, 0, 0));
    ChunkMonitorComponent& damaged = other->attach<ChunkMonitorComponent>();
    damaged.deserializeState(cut.data(), cut.size());
    EXPECT_TRUE(damaged.getMonitoredChunks().empty());
}

} // namespace
