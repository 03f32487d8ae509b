#include "World/ChunkHandle.h"

#include <gtest/gtest.h>

#include "World/Chunk.h"
#include "World/WorldGrid.h"
#include "support/ChunkFixtures.h"

namespace {

using testutil::GridWorld;

struct ChunkHandleTest : ::testing::Test {
    GridWorld world;
    WorldGrid grid{world};
};

// Only the last handle to go queues the chunk, and only once.
TEST_F(ChunkHandleTest, TheLastCopyToGoQueuesTheChunkOnce) {
    std::shared_ptr<Chunk> chunk;
    {
        ChunkHandle first = grid.requestChunk({0, 0, 0});
        chunk = first;
        {
            ChunkHandle second(first);
            EXPECT_EQ(chunk->getHandleCount(), 2);
            EXPECT_TRUE(second == first);
        }
        EXPECT_EQ(chunk->getHandleCount(), 1);
        EXPECT_TRUE(world.getPurgeQueue().empty());
    }
    EXPECT_EQ(chunk->getHandleCount(), 0);
    ASSERT_EQ(world.getPurgeQueue().size(), 1u);
    EXPECT_EQ(world.getPurgeQueue().front(), chunk);
    EXPECT_TRUE(chunk->isInPurgeQueue());

    // Held and let go again before any purge: still queued once.
    { ChunkHandle again = grid.requestChunk({0, 0, 0}); }
    EXPECT_EQ(world.getPurgeQueue().size(), 1u);
}

// Assignment gives back its own count first, then takes one on the other's
// chunk; assigning a handle to itself keeps the count.
TEST_F(ChunkHandleTest, AssignmentMovesOneCount) {
    ChunkHandle a = grid.requestChunk({0, 0, 0});
    ChunkHandle b = grid.requestChunk({16, 0, 0});
    std::shared_ptr<Chunk> first = a, second = b;
    a = b;
    EXPECT_EQ(first->getHandleCount(), 0);
    EXPECT_EQ(second->getHandleCount(), 2);
    ASSERT_EQ(world.getPurgeQueue().size(), 1u);
    EXPECT_EQ(world.getPurgeQueue().front(), first);
    EXPECT_TRUE(a == b);

    ChunkHandle& same = a;
    a = same;
    EXPECT_EQ(second->getHandleCount(), 2);
    EXPECT_EQ(std::shared_ptr<Chunk>(a), second);
}

} // namespace
