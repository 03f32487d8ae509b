// The local world's debug texts: a block position's anchor and pending
// signals, and the save counters.
#include "World/LocalWorld.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <optional>
#include <regex>
#include <sstream>
#include <string>

#include "World/Chunk.h"
#include "World/ChunkHandle.h"
#include "blocks/Block.h"
#include "core/Async.h"
#include "core/Log.h"
#include "platform/Clock.h"
#include "support/ChunkWait.h"
#include "support/TestUtil.h"
#include "support/WorldClosing.h"
#include "support/WorldgenFixtures.h"
#include "worldgen/WorldTypeRegistry.h"

namespace local_world_diagnostics_test {

using Position = World::Position;

uint64_t stillClock() { return 70000; }

class LocalWorldDiagnosticsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initAsync(); }
    void SetUp() override {
        Log::init(dir.file("test.log"));
        worldTypeRegistry.registerAllWorldTypes();
        platform::setMillisSource(stillClock);
        ASSERT_EQ(testutil::runProgram("kelmorvane-devtool",
                                       {"mkworld", "w.kelmorvane", "main:flat", "main:air*2", "main:air"}, dir.path())
                      .exitCode,
                  0);
        world = std::make_unique<LocalWorld>(dir.file("w.kelmorvane"));
        ASSERT_EQ(world->getFatalError(), "");
        handle.emplace(world->requestChunk({0, 0, 0}));
        ASSERT_TRUE(testutil::awaitReady(std::shared_ptr<Chunk>(*handle)));
    }
    void TearDown() override {
        handle.reset();
        if (world) testutil::closeAndPurge(*world);
        world.reset();
        awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
        platform::setMillisSource(nullptr);
        worldTypeRegistry.shutdown();
    }

    std::string blockInfo(const Position& p, char fill = ' ') {
        std::ostringstream out;
        out << std::setfill(fill);
        world->writeBlockDebugInfo(out, p);
        return out.str();
    }

    testutil::TempDir dir;
    testutil::ScopedBlockNames blocks{{}};
    std::unique_ptr<LocalWorld> world;
    std::optional<ChunkHandle> handle;
};

// The anchor line, then the position's own signals by due tick and, within
// a tick, in the order they were scheduled, each with its remaining ticks.
TEST_F(LocalWorldDiagnosticsTest, ABlockShowsItsAnchorAndItsPendingSignals) {
    const Position p(3, 4, 5);
    EXPECT_EQ(blockInfo(p), "Anchor: NONE\nPending signals:\n");
    EXPECT_EQ(blockInfo({0, 0, 5000}), "Anchor: chunk not loaded\nPending signals:\n");

    world->update();
    world->sendSignal(p, 0x10, 7);
    // A neighbour-updated signal from the West face.
    world->sendSignal(p, Block::neighborUpdatedSignalCode, 1);
    world->sendSignal({3, 4, 6}, 0x11, 1);
    world->sendSignal(p, 0x5, 7);
    world->sendSignal(p, 0xabcdef, 2);
    std::shared_ptr<Chunk>(*handle)->setAnchor({3, 4, 5}, Position(-20, 7, 300));
    const std::string want = "Anchor: (-20, 7, 300)\n"
                             "Pending signals:\n"
                             "0xf0000010   1\n"
                             "0x  abcdef   2\n"
                             "0x      10   7\n"
                             "0x       5   7\n";
    EXPECT_EQ(blockInfo(p), want);
    // The stream's own fill pads the keys, and the stream's base comes back.
    std::ostringstream out;
    out << std::setfill('0');
    world->writeBlockDebugInfo(out, p);
    out << 255;
    EXPECT_EQ(out.str(), "Anchor: (-20, 7, 300)\nPending signals:\n0xf0000010   1\n0x00abcdef   2\n"
                         "0x00000010   7\n0x00000005   7\n255");
    // The remaining ticks count down as the world steps; a signal due in
    // the coming step shows 0.
    world->update();
    EXPECT_EQ(blockInfo(p), "Anchor: (-20, 7, 300)\nPending signals:\n0xf0000010   0\n0x  abcdef   1\n"
                            "0x      10   6\n0x       5   6\n");
    EXPECT_EQ(blockInfo({3, 4, 6}), "Anchor: NONE\nPending signals:\n0x      11   0\n");
}

TEST_F(LocalWorldDiagnosticsTest, TheStatsCountTheFinishedSaves) {
    std::ostringstream before;
    world->writeDebugStats(before);
    EXPECT_EQ(before.str(), "Completed world saves: 0\nLast world write time: 0us\n");
    handle.reset();
    testutil::closeAndPurge(*world);
    std::ostringstream after;
    world->writeDebugStats(after);
    EXPECT_TRUE(std::regex_match(after.str(), std::regex("Completed world saves: [1-9][0-9]*\nLast world write time: [0-9]+us\n")))
        << after.str();
    world.reset();
}

} // namespace local_world_diagnostics_test
