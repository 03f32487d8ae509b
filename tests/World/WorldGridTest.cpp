#include "World/WorldGrid.h"

#include <gtest/gtest.h>

#include "World/Chunk.h"
#include "World/WorldGridNode.h"
#include "support/ChunkFixtures.h"
#include "support/CrashCheck.h"
#include "support/TestUtil.h"

namespace {

using Position = WorldGridNode::Position;
using Box = BoundingBox<cint<int>>;
using testutil::GridWorld;

struct GridTest : ::testing::Test {
    GridWorld world;
    WorldGrid grid{world};
};

// The root and one node on each of levels 6 to 0, each reported once, then
// one chunk whose load begins; asking again adds a count and nothing else.
TEST_F(GridTest, RequestInAnEmptyGridCreatesThePathAndOneLoad) {
    ChunkHandle handle = grid.requestChunk({5, -3, 40});
    ASSERT_EQ(world.created.size(), 8u);
    for (unsigned k = 0; k < 8; ++k) EXPECT_EQ(world.created[k]->getLevel(), 7 - k);
    EXPECT_TRUE(world.created[0]->isRoot());
    const auto& leaf = world.created[7];
    EXPECT_EQ(leaf->getBase(), (Position{0, -16, 32}));
    EXPECT_EQ(leaf->getBaseDir(), "wgrid/lvl0/x0/y-16/z32");
    EXPECT_EQ(world.created[6]->getBase(), (Position{0, -256, 0}));
    EXPECT_EQ(world.created[1]->getBase(), (Position{0, -268435456, 0}));

    ASSERT_EQ(world.requested.size(), 1u);
    std::shared_ptr<Chunk> chunk = handle;
    EXPECT_EQ(world.requested[0], chunk);
    EXPECT_EQ(chunk->getPosition(), (Position{0, -16, 32}));
    EXPECT_EQ(chunk->getNode(), leaf);
    EXPECT_EQ(chunk->getGridFilePath(), "wgrid/lvl0/x0/y-16/z32/blocks.dat");
    EXPECT_EQ(chunk->getHandleCount(), 1);
    EXPECT_EQ(world.getNumLoadedChunks(), 1);

    ChunkHandle again = grid.requestChunk({15, -16, 47});
    EXPECT_TRUE(again == handle);
    EXPECT_EQ(chunk->getHandleCount(), 2);
    EXPECT_EQ(world.created.size(), 8u);
    EXPECT_EQ(world.requested.size(), 1u);
    EXPECT_EQ(grid.getChunk({8, -8, 40}), chunk);
}

// Digits are taken at bit 4 × level from the two's-complement bits: -1 has
// digit 15 at every level.
TEST_F(GridTest, ChildIndicesIncludingNegativeCoordinates) {
    grid.requestChunk({17, 34, 51});
    grid.requestChunk({-1, -1, -1});
    auto levelOneAtOrigin = world.created[6];
    ASSERT_EQ(levelOneAtOrigin->getLevel(), 1u);
    ASSERT_EQ(levelOneAtOrigin->getBase(), (Position{0, 0, 0}));
    auto root = grid.getRootNode();
    const struct {
        std::shared_ptr<WorldGridNode> node;
        Position position;
        uint16_t index;
    } cases[] = {
        {levelOneAtOrigin, {17, 34, 51}, (3 << 8) | (2 << 4) | 1},
        {levelOneAtOrigin, {255, 0, 16}, (1 << 8) | 15},
        {root, {-1, -1, -1}, 4095},
        {root, {-1, 0, 0x10000000}, (1 << 8) | 15},
        {root, {INT32_MIN, INT32_MAX, 0}, (7 << 4) | 8},
    };
    for (const auto& c : cases) EXPECT_EQ(c.node->getChildIndex(c.position), c.index) << c.position.x;

    // The path of (-1, -1, -1): every node's base has all high bits set.
    std::shared_ptr<WorldGridNode> node = root;
    for (unsigned level = 7; level > 0; --level) {
        node = node->getChild(4095);
        ASSERT_NE(node, nullptr) << level;
        int32_t base = static_cast<int32_t>(~uint32_t(0) << (4 * level));
        EXPECT_EQ(node->getBase(), (Position{base, base, base}));
        EXPECT_TRUE(node->containsPos({-1, -1, -1}));
        EXPECT_FALSE(node->containsPos({0, -1, -1}));
    }
    EXPECT_EQ(node->getBase(), (Position{-16, -16, -16}));
    EXPECT_EQ(WorldGridNode::extractIndex(2, -1, 4), 15u << 4);
    EXPECT_EQ(WorldGridNode::getLevelBaseMask(1), 0xFFFFFF00u);
}

TEST_F(GridTest, LookupsCreateNothingAndHintsClimb) {
    ChunkHandle handle = grid.requestChunk({0, 0, 0});
    size_t nodes = world.created.size();
    EXPECT_EQ(grid.getChunk({4096, 0, 0}), nullptr);
    EXPECT_EQ(grid.getChunk({-1, 0, 0}), nullptr);
    EXPECT_EQ(world.created.size(), nodes);

    // From a hint low in the tree: a neighbour in the same level-1 node adds
    // only its own leaf.
    std::shared_ptr<Chunk> first = handle;
    ChunkHandle neighbour = grid.requestChunk({16, 0, 0}, first->getNode());
    EXPECT_EQ(world.created.size(), nodes + 1);
    EXPECT_EQ(grid.getChunk({20, 5, 5}, first->getNode()), std::shared_ptr<Chunk>(neighbour));
    EXPECT_EQ(grid.getChunk({-5, 5, 5}, first->getNode()), nullptr);
}

TEST(GridDeathTest, BrokenCalls) {
    testutil::expectCrash([] {
        GridWorld world;
        std::shared_ptr<WorldGridNode> stray;
        {
            WorldGrid old(world);
            stray = std::shared_ptr<Chunk>(old.requestChunk({0, 0, 0}))->getNode();
        }
        world.created.clear(); // the old path is gone but for the stray leaf
        WorldGrid grid(world);
        grid.getChunk({100, 0, 0}, stray);
    }, "Unexpected condition: a node without a parent being used as a hint!");
    testutil::expectCrash([] {
        GridWorld world;
        WorldGrid grid(world);
        auto leaf = std::shared_ptr<Chunk>(grid.requestChunk({0, 0, 0}))->getNode();
        leaf->walkDown(world, {0, 0, 0}, true);
    }, "walkDown() called on a level 0 node!");
    testutil::expectCrash([] {
        GridWorld world;
        WorldGrid grid(world);
        auto leaf = std::shared_ptr<Chunk>(grid.requestChunk({0, 0, 0}))->getNode();
        WorldGridNode child(leaf, {0, 0, 0}, 0);
    }, "Attempted to create a child for a level 0 WorldGridNode.");
    testutil::expectCrash([] {
        GridWorld world;
        WorldGrid grid(world);
        grid.updateChunkCountsWithinBox(world, Box(0, 0, 0, 16, 16, 16), 2, [](Chunk&) {});
    }, "Invalid delta passed to updateChunkCountsWithinBox()");
}

// Retaining a box passes every chunk in it once; releasing the same box
// passes them again and queues each for purging.
TEST_F(GridTest, RetainAndReleaseABox) {
    const struct {
        Box box;
        size_t chunks;
    } cases[] = {
        {Box(0, 0, 0, 32, 16, 16), 2},
        {Box(-8, -8, -8, 8, 8, 8), 8},
        {Box(250, 0, 0, 260, 1, 1), 2},        // across two level-1 nodes
        {Box(-300, 10, 10, -200, 11, 11), 7}, // chunks -304 to -208
        {Box(5, 5, 5, 5, 20, 20), 0},          // empty
    };
    for (const auto& c : cases) {
        GridWorld boxWorld;
        WorldGrid boxGrid(boxWorld);
        std::vector<Chunk*> entered, left;
        boxGrid.updateChunkCountsWithinBox(boxWorld, c.box, 1, [&](Chunk& chunk) { entered.push_back(&chunk); });
        ASSERT_EQ(entered.size(), c.chunks) << c.box.minX;
        EXPECT_EQ(boxWorld.requested.size(), c.chunks);
        for (Chunk* chunk : entered) EXPECT_EQ(chunk->getHandleCount(), 1);
        EXPECT_TRUE(boxWorld.getPurgeQueue().empty());

        boxGrid.updateChunkCountsWithinBox(boxWorld, c.box, -1, [&](Chunk& chunk) { left.push_back(&chunk); });
        EXPECT_EQ(left, entered) << c.box.minX;
        ASSERT_EQ(boxWorld.getPurgeQueue().size(), c.chunks);
        for (Chunk* chunk : entered) {
            EXPECT_EQ(chunk->getHandleCount(), 0);
            EXPECT_TRUE(chunk->isInPurgeQueue());
        }
    }

    // z outermost, x innermost.
    std::vector<Position> order;
    grid.updateChunkCountsWithinBox(world, Box(0, 0, 0, 32, 32, 32), 1,
                                    [&](Chunk& chunk) { order.push_back(chunk.getPosition()); });
    EXPECT_EQ(order, (std::vector<Position>{{0, 0, 0}, {16, 0, 0}, {0, 16, 0}, {16, 16, 0},
                                            {0, 0, 16}, {16, 0, 16}, {0, 16, 16}, {16, 16, 16}}));

    // Releasing a box never retained makes nodes but touches no chunk.
    size_t before = world.requested.size();
    int passed = 0;
    grid.updateChunkCountsWithinBox(world, Box(1000, 0, 0, 1016, 16, 16), -1, [&](Chunk&) { ++passed; });
    EXPECT_EQ(passed, 0);
    EXPECT_EQ(world.requested.size(), before);
    EXPECT_EQ(grid.getChunk({1000, 0, 0}), nullptr);
}

// Purging a chunk's node removes every level it leaves empty; the root stays.
TEST_F(GridTest, PurgeRemovesEmptiedLevels) {
    std::shared_ptr<Chunk> first = grid.requestChunk({0, 0, 0});
    std::shared_ptr<Chunk> second = grid.requestChunk({16, 0, 0});
    std::vector<std::weak_ptr<WorldGridNode>> path(world.created.begin(), world.created.end());
    ASSERT_EQ(path.size(), 9u); // the root, levels 6 to 0, and the second leaf
    world.created.clear();
    std::shared_ptr<WorldGridNode> root = grid.getRootNode();

    first->getNode()->purge();
    EXPECT_TRUE(path[7].expired());
    for (size_t k = 1; k < 7; ++k) EXPECT_FALSE(path[k].expired()) << k;
    EXPECT_EQ(path[6].lock()->getChildCount(), 1);

    second->getNode()->purge();
    for (size_t k = 1; k < 9; ++k) EXPECT_TRUE(path[k].expired()) << k;
    EXPECT_EQ(root->getChildCount(), 0);
    EXPECT_EQ(grid.getRootNode(), root);
    EXPECT_EQ(grid.getChunk({0, 0, 0}), nullptr);

    // A new request builds the path again and loads a fresh chunk.
    std::shared_ptr<Chunk> again = grid.requestChunk({0, 0, 0});
    EXPECT_NE(again, first);
    EXPECT_EQ(world.created.size(), 7u);
}

// A node is ready once it and every node above it are loaded.
TEST_F(GridTest, ReadinessFollowsTheWholePath) {
    world.holdNodes = true;
    std::shared_ptr<Chunk> chunk = grid.requestChunk({0, 0, 0});
    chunk->markLoadingComplete();
    for (size_t k = world.created.size(); k-- > 0;) {
        EXPECT_FALSE(chunk->isReady()) << k;
        world.created[k]->markLoaded(); // from the leaf upwards: the root last
    }
    EXPECT_TRUE(chunk->isReady());
    EXPECT_TRUE(world.created[7]->isReady());
}

} // namespace
