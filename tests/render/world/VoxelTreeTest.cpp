// The voxel tree: node reuse and collapse on the host, the growth rule, and
// on the GPU the first upload, the queued node writes applied by svoUpdate
// and the growth of the node buffer, each read back node by node equal to
// the host tree.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "blocks/BlockAtlas.h"
#include "blocks/BlockSprite.h"
#include "render/GraphicsContext.h"
#include "render/vk/Buffer.h"
#include "render/vk/CommandBuffer.h"
#include "render/vk/Device.h"
#include "render/vk/MemoryAllocator.h"
#include "render/world/ChunkSubtree.h"
#include "render/world/VoxelTree.h"
#include "support/CrashCheck.h"
#include "support/SpriteFixtures.h"
#include "support/client/FrameFixture.h"
#include "support/client/WindowSystem.h"

namespace voxel_tree_test {

constexpr uint32_t air = VoxelTree::emptyLeaf;

std::vector<VoxelTree::Node> rootOnly() {
    VoxelTree::Node root;
    root.children.fill(air);
    return {root};
}

TEST(VoxelTreeHostTest, ReleasedNodesAreReusedLastInFirstOut) {
    VoxelTree tree(nullptr, rootOnly());
    for (uint32_t i = 1; i <= 41; ++i) ASSERT_EQ(tree.createNode(air), i);
    tree.releaseNode(40);
    tree.releaseNode(41);
    EXPECT_EQ(tree.getNodesInUse(), 40u);
    EXPECT_EQ(tree.createNode(0x80000001), 41u);
    EXPECT_EQ(tree.createNode(0x80000002), 40u);
    EXPECT_EQ(tree.createNode(0x80000003), 42u);
    EXPECT_EQ(tree.getChildNode(40, 7), 0x80000002u);
    EXPECT_EQ(tree.getNodesInUse(), 43u);
}

TEST(VoxelTreeHostTest, OnlyANodeOfEightEqualLeavesCollapses) {
    VoxelTree tree(nullptr, rootOnly());
    VoxelTree::Node mixed, ofNodes, nodeFirst;
    mixed.children.fill(0x80000004);
    mixed.children[6] = air;
    ofNodes.children.fill(1);
    nodeFirst.children.fill(air);
    nodeFirst.children[0] = 2;
    const struct {
        const char* what;
        std::optional<VoxelTree::Node> node; // none: a leaf value
        bool released;
    } cases[] = {
        {"a leaf", std::nullopt, false},
        {"eight empty leaves", [] { VoxelTree::Node n; n.children.fill(air); return n; }(), true},
        {"eight equal solid leaves", [] { VoxelTree::Node n; n.children.fill(0xA0000007); return n; }(), true},
        {"two different leaves", mixed, false},
        {"eight equal node indices", ofNodes, false},
        {"a node first", nodeFirst, false},
    };
    for (const auto& c : cases) {
        uint32_t value = c.node ? tree.createNode(*c.node) : 0x80000123;
        const uint64_t inUse = tree.getNodesInUse();
        uint32_t result = tree.releaseNodeIfUniform(value);
        if (c.released) {
            EXPECT_EQ(result, c.node->children[0]) << c.what;
            EXPECT_EQ(tree.getNodesInUse(), inUse - 1) << c.what;
        } else {
            EXPECT_EQ(result, value) << c.what;
            EXPECT_EQ(tree.getNodesInUse(), inUse) << c.what;
        }
    }
}

TEST(VoxelTreeHostTest, ChildIndexTakesTheLevelsBitOfEachAxis) {
    EXPECT_EQ(VoxelTree::getChildNodeIndex({8, 0, 0}, 4), 1u);
    EXPECT_EQ(VoxelTree::getChildNodeIndex({0, 8, 0}, 4), 2u);
    EXPECT_EQ(VoxelTree::getChildNodeIndex({0, 0, 8}, 4), 4u);
    EXPECT_EQ(VoxelTree::getChildNodeIndex({7, 7, 7}, 4), 0u);
    EXPECT_EQ(VoxelTree::getChildNodeIndex({16384, 0, 16384}, 15), 5u);
    EXPECT_EQ(VoxelTree::getChildNodeIndex({1, 1, 0}, 1), 3u);
}

TEST(VoxelTreeHostTest, TheNodeBufferDoublesThenGrowsInStepsAndStopsAtTheDeviceLimit) {
    const uint64_t unlimited = uint64_t{1} << 40, m = uint64_t{1} << 20;
    const struct {
        uint64_t current, nodes, limit;
        std::optional<uint64_t> grown;
    } cases[] = {
        {262144, 1000, unlimited, 262144},
        {262144, 262144, unlimited, 524288},
        {262144, 600000, unlimited, 1048576},
        {uint64_t{1} << 25, uint64_t{1} << 25, unlimited, (uint64_t{1} << 25) + (uint64_t{1} << 24)},
        {16 * m, 40 * m, unlimited, 48 * m},
        {262144, 4 * m - 1, 4 * m, 4 * m}, // cut to the limit, which still holds every node
        {262144, 4 * m, 4 * m, 4 * m},
        {262144, 4 * m + 1, 4 * m, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VoxelTree::grownCapacity(c.current, c.nodes, c.limit), c.grown) << c.current << " " << c.nodes;
}

TEST(VoxelTreeHostTest, AnEqualChildChangesNothing) {
    VoxelTree tree(nullptr, rootOnly());
    uint32_t node = tree.createNode(air);
    tree.setChildNode(node, 3, air);
    EXPECT_EQ(tree.getChildNode(node, 3), air);
    tree.setChildNode(node, 3, 0x80000002);
    EXPECT_EQ(tree.getChildNode(node, 3), 0x80000002u);
    EXPECT_EQ(tree.getQueuedUpdateCount(), 0u); // nothing is queued before the first upload
}

// Puts value at the cell of the given level holding the voxel, making the nodes above it.
void place(VoxelTree& tree, glm::uvec3 voxel, int level, uint32_t value) {
    uint32_t node = 0;
    for (int l = 15; l > level + 1; --l) {
        const uint32_t i = VoxelTree::getChildNodeIndex(voxel, l);
        uint32_t child = tree.getChildNode(node, i);
        if (VoxelTree::isLeaf(child)) {
            child = tree.createNode(air);
            tree.setChildNode(node, i, child);
        }
        node = child;
    }
    tree.setChildNode(node, VoxelTree::getChildNodeIndex(voxel, level + 1), value);
}

TEST(VoxelTreeHostTest, TheContentTopIsTheHighestFilledCellTheShortWayRoundFromTheCamera) {
    const uint32_t stone = 0x80000005;
    const struct {
        const char* what;
        std::vector<std::pair<glm::uvec3, int>> cells; // voxel and level of each filled cell
        bool sprite;                                  // the first cell a node (a block sprite) instead of a leaf
        uint32_t cameraZ;
        int32_t top;
    } cases[] = {
        {"an empty tree", {}, false, 100, -16384},
        {"a block above the camera", {{{40, 8, 200}, 3}}, false, 100, 208 - 100},
        {"a block below the camera", {{{40, 8, 200}, 3}}, false, 300, 208 - 300},
        {"a sprite counts as a full block", {{{40, 8, 203}, 3}}, true, 100, 208 - 100},
        {"the higher of two blocks far apart", {{{40, 8, 200}, 3}, {{9000, 700, 1000}, 3}}, false, 100, 1008 - 100},
        {"a solid chunk", {{{0, 0, 128}, 7}}, false, 0, 256},
        {"a block below the wrap", {{{0, 0, 32760}, 3}}, false, 100, -100},
        {"a camera below the wrap", {{{0, 0, 16}, 3}}, false, 32760, 32},
        {"a block just past the far side", {{{0, 0, 16384}, 3}}, false, 0, -16376},
        {"a block across the far side", {{{0, 0, 16384}, 3}}, false, 4, 16384},
    };
    for (const auto& c : cases) {
        VoxelTree tree(nullptr, rootOnly());
        // A node of empty leaves higher than everything changes nothing.
        place(tree, {64, 64, (c.cameraZ + 4000) & 0x7FE0}, 5, tree.createNode(air));
        for (size_t k = 0; k < c.cells.size(); ++k) {
            uint32_t value = stone;
            if (k == 0 && c.sprite) {
                value = tree.createNode(air);
                tree.setChildNode(value, 0, stone);
            }
            place(tree, c.cells[k].first, c.cells[k].second, value);
        }
        EXPECT_EQ(tree.contentTop(c.cameraZ), c.top) << c.what;
    }
}

TEST(VoxelTreeHostTest, EachColumnsTopIsItsOwnHighestFilledCellToThirtyTwoVoxels) {
    const uint32_t stone = 0x80000005;
    constexpr int side = 8;
    const glm::ivec3 camera{1000, 2000, 100}; // its column's corner at x 896, y 1920
    VoxelTree tree(nullptr, rootOnly());
    const struct {
        glm::uvec3 voxel;
        int level;
    } cells[] = {
        {{1000, 2000, 300}, 3},          // the camera's column: top 320 (cells of 32)
        {{1000, 2000, 90}, 3},           // lower in the same column: changes nothing
        {{896 + 128, 1920, 40}, 7},      // a solid chunk a column to the east: 0..128
        {{896 - 3 * 128, 1920 - 128, 32760}, 3}, // below the wrap, three west and one south: top 0
        {{896 + 4 * 128, 1920, 5000}, 3},        // past the grid (columns 0..7, the camera's 4)
    };
    for (const auto& c : cells) place(tree, c.voxel, c.level, stone);
    std::vector<int32_t> tops;
    tree.columnTops(camera, side, tops);
    ASSERT_EQ(tops.size(), size_t(side * side));
    std::vector<int32_t> expected(side * side, -16384);
    expected[4 * side + 4] = 320 - 100;
    expected[4 * side + 5] = 128 - 100;
    expected[3 * side + 1] = 0 - 100;
    EXPECT_EQ(tops, expected);
    EXPECT_EQ(tree.contentTop(uint32_t(camera.z)), 5000 - 100 + 8);
}

// Finer columns, as the sun's rays read: 16 voxels wide, to cells of 8, round a camera at a
// 128-voxel corner; a low cell beside higher columns in the same wide node still raises its own.
TEST(VoxelTreeHostTest, FineColumnsTopsAreTheirOwnHighestCellsToEightVoxels) {
    const uint32_t stone = 0x80000005;
    constexpr int side = 8;
    const glm::ivec3 camera{1024, 2048, 128};
    VoxelTree tree(nullptr, rootOnly());
    const struct {
        glm::uvec3 voxel;
        int level;
    } cells[] = {
        {{1024 + 5, 2048 + 3, 128 + 50}, 0},  // the camera's column: top 184 (cells of 8)
        {{1024 + 5, 2048 + 3, 128 + 10}, 0},  // lower in the same column: changes nothing
        {{1024 + 16, 2048, 128 + 16}, 4},     // a leaf as wide as a column, one east: 144..160
        {{1024 - 32, 2048 - 32, 128}, 5},     // a leaf of 2 x 2 columns south-west: 128..160
        {{1024 + 40, 2048 + 40, 128 + 20}, 0}, // lower than its wide node's other columns: top 152
        {{1024 + 4 * 16, 2048, 128 + 90}, 0},  // past the grid (columns 0..7, the camera's 4)
    };
    for (const auto& c : cells) place(tree, c.voxel, c.level, stone);
    std::vector<int32_t> tops;
    tree.columnTops(camera, side, tops, 16, 8);
    ASSERT_EQ(tops.size(), size_t(side * side));
    std::vector<int32_t> expected(side * side, -16384);
    expected[4 * side + 4] = 184 - 128;
    expected[4 * side + 5] = 160 - 128;
    for (int at : {2 * side + 2, 2 * side + 3, 3 * side + 2, 3 * side + 3}) expected[size_t(at)] = 160 - 128;
    expected[6 * side + 6] = 152 - 128;
    EXPECT_EQ(tops, expected);
}

class VoxelTreeTest : public testutil::FrameTest {
protected:
    // One frame: the tree's pending GPU work, then the node buffer read back.
    std::vector<VoxelTree::Node> upload(VoxelTree& tree) {
        std::shared_ptr<Vk::Buffer> copy;
        const uint64_t count = tree.getNodes().size();
        EXPECT_TRUE(recordFrame([&](GraphicsContext& ctx) {
            tree.getDescSet(ctx.cmdbuf());
            tree.getDescSet(ctx.cmdbuf()); // the lighting stage's call records nothing more
            copy = copyToHost(ctx, ctx.cmdbuf(), *tree.getNodeBuffer(), count * sizeof(VoxelTree::Node));
        }));
        std::vector<VoxelTree::Node> read(count);
        if (copy) std::memcpy(read.data(), copy->hostdata(), count * sizeof(VoxelTree::Node));
        return read;
    }
    void expectEqualNodes(const VoxelTree& tree, const std::vector<VoxelTree::Node>& read, const char* when) {
        ASSERT_EQ(read.size(), tree.getNodes().size()) << when;
        for (size_t i = 0; i < read.size(); ++i) ASSERT_EQ(read[i], tree.getNodes()[i]) << when << ": node " << i;
    }
    static void fill(ChunkSubtree& chunk, const std::function<uint32_t(int, int, int)>& value) {
        for (int z = 0; z < 16; ++z)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) chunk.setCell(ChunkSubtree::cellIndex(x, y, z), value(x, y, z));
    }
};

TEST_F(VoxelTreeTest, ChunksLinkedChangedAndUnlinkedReadBackNodeByNode) {
    testutil::TwoSpriteAtlas looks;
    VoxelTree tree(context->getDevice(), looks.atlas.getNodes());
    std::mt19937 random(3);
    const uint32_t kinds[] = {air, 0x80000005, 0x80000009, 0x90000010, looks.slab, looks.pillar};
    std::vector<std::unique_ptr<ChunkSubtree>> chunks;
    for (ChunkSubtree::Position origin : {ChunkSubtree::Position{0, 0, 0}, {16, 0, 0}, {-16, 32, -48}, {512, 512, 0}}) {
        chunks.push_back(std::make_unique<ChunkSubtree>(origin));
        fill(*chunks.back(), [&](int, int, int z) { return z < 6 ? 0x80000005 : z < 10 ? kinds[random() % 6] : air; });
        chunks.back()->link(tree);
    }
    EXPECT_EQ(tree.getNodeBuffer(), nullptr); // the host alone so far
    expectEqualNodes(tree, upload(tree), "first upload");
    EXPECT_EQ(tree.getGpuCapacity(), VoxelTree::initialGpuCapacity);
    EXPECT_EQ(tree.getNodeBuffer()->getSize(), VoxelTree::initialGpuCapacity * sizeof(VoxelTree::Node));
    EXPECT_EQ(tree.getQueuedUpdateCount(), 0u);

    // Block changes, a chunk gone and one new, in one frame.
    chunks[0]->setBlock(tree, {3, 4, 5}, looks.pillar);
    chunks[0]->setBlock(tree, {3, 4, 12}, 0x80000009);
    chunks[1]->setBlock(tree, {20, 2, 8}, air);
    chunks[2]->unlink(tree);
    auto added = std::make_unique<ChunkSubtree>(ChunkSubtree::Position{0, 16, 0});
    fill(*added, [&](int x, int, int) { return x % 3 == 0 ? looks.slab : 0x80000005; });
    added->link(tree);
    EXPECT_GT(tree.getQueuedUpdateCount(), 0u);
    expectEqualNodes(tree, upload(tree), "after the changes");
    EXPECT_EQ(tree.getQueuedUpdateCount(), 0u);

    // One node changed twice in a frame: one record, with the second state.
    const uint32_t node = tree.createNode(air);
    ASSERT_EQ(tree.getQueuedUpdateCount(), 1u);
    tree.setChildNode(node, 2, 0x80000005);
    tree.setChildNode(node, 5, looks.slab);
    tree.setChildNode(node, 5, looks.slab); // unchanged: nothing more
    ASSERT_EQ(tree.getQueuedUpdateCount(), 1u);
    const VoxelTree::Update& update = tree.getQueuedUpdates()[0];
    EXPECT_EQ(update.node, node);
    EXPECT_EQ(std::memcmp(update.children, tree.getNodes()[node].children.data(), sizeof update.children), 0);
    EXPECT_EQ(update.children[2], 0x80000005u);
    EXPECT_EQ(update.children[5], looks.slab);
    expectEqualNodes(tree, upload(tree), "after one node changed twice");

    for (auto& chunk : chunks) chunk->unlink(tree);
    added->unlink(tree);
    tree.releaseNode(node);
    EXPECT_EQ(tree.getNodesInUse(), looks.atlas.getNodes().size());
    expectEqualNodes(tree, upload(tree), "after every chunk went");
}

TEST_F(VoxelTreeTest, GrowthPastTheFirstBufferKeepsEveryNodeAndFreesTheOldBuffer) {
    testutil::TwoSpriteAtlas looks;
    const VkDeviceSize idle = deviceBytes();
    {
        VoxelTree tree(context->getDevice(), looks.atlas.getNodes());
        upload(tree);
        recordFrame([](GraphicsContext&) {});
        const VkDeviceSize small = deviceBytes();
        // More new nodes than the first buffer holds, and more queued writes
        // than one dispatch may take on most devices.
        const uint32_t count = uint32_t(VoxelTree::initialGpuCapacity) + 1000;
        for (uint32_t i = 0; i < count; ++i) tree.createNode(0x80000000 | (i & 0xFFFFFF));
        expectEqualNodes(tree, upload(tree), "after growth");
        EXPECT_EQ(tree.getGpuCapacity(), 2 * VoxelTree::initialGpuCapacity);
        // Once the frames in flight are done, the first buffer is gone: the
        // tree holds the larger node buffer and the grown update buffer.
        recordFrame([](GraphicsContext&) {});
        recordFrame([](GraphicsContext&) {});
        const VkDeviceSize nodeGrowth = VoxelTree::initialGpuCapacity * sizeof(VoxelTree::Node);
        EXPECT_GE(deviceBytes(), small + nodeGrowth);
        EXPECT_LE(deviceBytes(), small + nodeGrowth + 2 * 524288 * sizeof(VoxelTree::Update));
    }
    recordFrame([](GraphicsContext&) {});
    recordFrame([](GraphicsContext&) {});
    EXPECT_EQ(deviceBytes(), idle);
}

// Frames drawn one after the other, each growing the node buffer and writing
// nodes, while the frame before is still in flight with the sets it bound:
// every set the tree makes finds room.
TEST_F(VoxelTreeTest, GrowthInFramesInARowWhileTheFramesInFlightHoldTheirSets) {
    testutil::TwoSpriteAtlas looks;
    VoxelTree tree(context->getDevice(), looks.atlas.getNodes());
    upload(tree);
    int growths = 0;
    uint32_t made = 0;
    beforeGui = [&](GraphicsContext& ctx) {
        if (growths == 3) return;
        const uint64_t capacity = tree.getGpuCapacity();
        while (tree.getNodes().size() < capacity) tree.createNode(0x80000000 | (++made & 0xFFFFFF));
        tree.getDescSet(ctx.cmdbuf());
        tree.getDescSet(ctx.cmdbuf());
        growths += tree.getGpuCapacity() > capacity;
    };
    // Each pass draws a frame as soon as a slot is free, without waiting for the GPU.
    EXPECT_TRUE(testutil::waitFor([&] {
        context->drawFrame();
        return growths == 3;
    }));
    beforeGui = nullptr;
    context->getDevice()->waitIdle();
    EXPECT_EQ(tree.getGpuCapacity(), 8 * VoxelTree::initialGpuCapacity);
    expectEqualNodes(tree, upload(tree), "after three growths in a row");
}

// Writes to nodes all over a node buffer of several storage windows, in
// one frame and with a window's worth of nodes made at once: each lands in
// its own node and no other.
TEST_F(VoxelTreeTest, WritesReachEveryStorageWindowOfTheNodeBuffer) {
    testutil::TwoSpriteAtlas looks;
    VoxelTree tree(context->getDevice(), looks.atlas.getNodes());
    tree.capStorageWindow(4096);
    EXPECT_EQ(tree.storageWindowNodes(), 4096u);
    upload(tree);
    EXPECT_EQ(tree.getStorageWindowCount(), VoxelTree::initialGpuCapacity / 4096);
    std::vector<uint32_t> made;
    for (uint32_t i = 0; i < 5 * 4096 + 17; ++i) made.push_back(tree.createNode(0x80000000 | (i & 0xFFFFFF)));
    expectEqualNodes(tree, upload(tree), "after nodes made over five windows");
    // The first and last node of each window and one in between, changed in one frame.
    for (uint32_t w = 0; w < 6; ++w)
        for (uint32_t node : {w * 4096, w * 4096 + 1234, w * 4096 + 4095})
            if (node < tree.getNodes().size()) tree.setChildNode(node, node % 8, 0x80000000 | (node + 7));
    expectEqualNodes(tree, upload(tree), "after writes at the windows' edges");
    // A cap set once the buffer exists takes effect from the next frame.
    tree.capStorageWindow(65536);
    for (uint32_t node : made) tree.setChildNode(node, 3, looks.slab);
    expectEqualNodes(tree, upload(tree), "after a wider window");
    EXPECT_EQ(tree.getStorageWindowCount(), VoxelTree::initialGpuCapacity / 65536);
}

// A tree past the device's storage-buffer range is still uploaded whole,
// and writes reach its nodes past that range.
TEST_F(VoxelTreeTest, ATreePastTheDevicesStorageRangeUploadsAndTakesWrites) {
    const VkPhysicalDeviceLimits& limits = context->getDevice()->getProperties().limits;
    const uint64_t storageNodes = limits.maxStorageBufferRange / sizeof(VoxelTree::Node);
    std::vector<VoxelTree::Node> nodes(storageNodes + 1000, rootOnly()[0]);
    VoxelTree tree(context->getDevice(), nodes);
    nodes.clear();
    ASSERT_GT(tree.nodeLimit(), storageNodes + 1000) << "the device's texel count ends the tree at the storage range";
    EXPECT_LE(tree.nodeLimit(), uint64_t{limits.maxTexelBufferElements} / 8);
    upload(tree);
    EXPECT_GE(tree.getStorageWindowCount(), 2u);
    tree.setChildNode(7, 1, 0x80000011);
    tree.setChildNode(uint32_t(storageNodes - 1), 7, 0x80000012);
    tree.setChildNode(uint32_t(storageNodes), 0, 0x80000013);
    tree.setChildNode(uint32_t(storageNodes + 999), 4, 0x80000014);
    const std::vector<VoxelTree::Node> read = upload(tree);
    ASSERT_EQ(read.size(), tree.getNodes().size());
    for (uint64_t node : {uint64_t{7}, storageNodes - 1, storageNodes, storageNodes + 999, storageNodes + 500})
        EXPECT_EQ(read[node], tree.getNodes()[node]) << "node " << node;
    EXPECT_EQ(read[storageNodes].children[0], 0x80000013u);
}

TEST_F(VoxelTreeTest, ATreePastItsNodeLimitEndsWithTheBufferMessage) {
    cwd.reset(); // where the death test's log is found
    testutil::expectCrash(
        [&] {
            std::vector<VoxelTree::Node> nodes(1001, rootOnly()[0]);
            VoxelTree tree(context->getDevice(), nodes);
            tree.capNodes(1000);
            // Recorded only: the process ends before anything is submitted.
            std::shared_ptr<Vk::CommandBuffer> commands = context->createAsyncCommandBuffer();
            commands->begin();
            tree.getDescSet(*commands);
        },
        "Failed to create a buffer!");
}

} // namespace voxel_tree_test
