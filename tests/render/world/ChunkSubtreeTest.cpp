// A chunk's part of the voxel tree on the host: uniform regions collapse to
// leaves, every cell reads back through the tree, single blocks change in
// place, and unlinking frees every node and collapses the path above.
#include <gtest/gtest.h>

#include <random>

#include "blocks/BlockAtlas.h"
#include "blocks/BlockSprite.h"
#include "core/DenseArray.h"
#include "render/world/ChunkSubtree.h"
#include "render/world/VoxelTree.h"
#include "support/SpriteFixtures.h"

namespace chunk_subtree_test {

using Position = ChunkSubtree::Position;

// These values go into the cells and come back from the tree unchanged, so no block registry is
// needed. The uniform ones must count as leaves, or the walk in valueAt would take them for node
// indices.
constexpr uint32_t air = VoxelTree::emptyLeaf;
constexpr uint32_t stone = 0x80000005;
constexpr uint32_t dirt = 0x80000009;
constexpr uint32_t water = 0x90000010; // two animation frames

// The tree value that holds a block: the walk from the root stops at a leaf
// or at the block's level.
uint32_t valueAt(const VoxelTree& tree, const Position& block) {
    // A block is 8 voxels wide and the tree spans 2^15 voxels, so positions repeat every 4096
    // blocks. The cast to unsigned comes before the shift so that negatives wrap: -16 becomes
    // 0x7F80, voxel 32640.
    auto axis = [](cint<int> v) { return (static_cast<uint32_t>(static_cast<int>(v)) << 3) & 0x7FFF; };
    const glm::uvec3 voxel(axis(block.x), axis(block.y), axis(block.z));
    uint32_t node = 0;
    for (int level = 15; level > 3; --level) {
        uint32_t child = tree.getChildNode(node, VoxelTree::getChildNodeIndex(voxel, level));
        // The child of a level 4 node covers 8 voxels, one block, and is returned whether it is a
        // leaf or not: a block's look may itself be a node, and going further would descend into
        // the sprite.
        if (level == 4 || VoxelTree::isLeaf(child)) return child;
        node = child;
    }
    return node;
}

Position at(const Position& origin, int x, int y, int z) { return {origin.x + x, origin.y + y, origin.z + z}; }

class ChunkSubtreeTest : public ::testing::Test {
protected:
    // The order of these three members matters: the tree is built from the atlas nodes, and the
    // baseline count is read from the finished tree before a test links its chunk.
    testutil::TwoSpriteAtlas looks;
    VoxelTree tree{nullptr, looks.atlas.getNodes()};
    const uint64_t initialNodes = tree.getNodesInUse();

    // Writes the chunk's cells only, so it has to run before link. The callback is called with x
    // running fastest, then y, then z, which fixes the cell each number of a seeded generator
    // lands in.
    void fill(ChunkSubtree& chunk, const std::function<uint32_t(int, int, int)>& value) {
        for (int z = 0; z < 16; ++z)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) chunk.setCell(ChunkSubtree::cellIndex(x, y, z), value(x, y, z));
    }
    // Compares the tree with the chunk's own cells, so a value lost from both would go unnoticed;
    // tests check single positions directly for that. The assertion ends this helper at the first
    // mismatch, but the calling test goes on.
    void expectCells(const ChunkSubtree& chunk, const char* what) {
        for (int z = 0; z < 16; ++z)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    ASSERT_EQ(valueAt(tree, at(chunk.getOrigin(), x, y, z)), chunk.getCell(ChunkSubtree::cellIndex(x, y, z)))
                        << what << " at " << x << "," << y << "," << z;
    }
    // Node 0 is the root. This complements the node count, which alone would not show a stale leaf
    // left in one of the eight children.
    bool rootIsEmpty() const {
        for (uint32_t i = 0; i < 8; ++i)
            if (tree.getChildNode(0, i) != air) return false;
        return true;
    }
};

TEST_F(ChunkSubtreeTest, AnAirChunkIsTheEmptyLeafAndLinksNothing) {
    ChunkSubtree chunk({32, 48, -16});
    EXPECT_EQ(chunk.link(tree), air);
    EXPECT_TRUE(chunk.getOwnedNodes().empty());
    EXPECT_EQ(tree.getNodesInUse(), initialNodes); // stopped at the root's empty child
    chunk.unlink(tree);
    EXPECT_EQ(tree.getNodesInUse(), initialNodes);
    EXPECT_TRUE(rootIsEmpty());
}

TEST_F(ChunkSubtreeTest, AUniformChunkIsItsLeafBelowSevenPathNodes) {
    ChunkSubtree chunk({0, 16, 32});
    fill(chunk, [](int, int, int) { return stone; });
    EXPECT_EQ(chunk.link(tree), stone);
    EXPECT_TRUE(chunk.getOwnedNodes().empty());
    // A chunk is 128 voxels wide, 2^7, so its value sits in a child slot of the level 8 node, and
    // the root at level 15 exists already.
    EXPECT_EQ(tree.getNodesInUse(), initialNodes + 7); // levels 14 to 8
    expectCells(chunk, "stone");
    // This neighbour hangs from the same level 8 node, so it shows that the stone leaf fills one
    // child slot only.
    EXPECT_EQ(valueAt(tree, {16, 16, 32}), air);

    // A block placed into it makes the chunk's root and the nodes down to the block.
    chunk.setBlock(tree, {3, 20, 45}, looks.pillar);
    // The four nodes span 16, 8, 4 and 2 blocks. The position is in world coordinates, local (3,
    // 4, 13) here.
    EXPECT_EQ(chunk.getOwnedNodes().size(), 4u);
    EXPECT_EQ(valueAt(tree, {3, 20, 45}), looks.pillar);
    // This block and the one below share the pillar's 2-block node, so they show that splitting
    // the uniform leaf carried stone into the new children.
    EXPECT_EQ(valueAt(tree, {2, 20, 45}), stone);
    EXPECT_EQ(valueAt(tree, {3, 21, 45}), stone);
    expectCells(chunk, "stone with a pillar");

    chunk.unlink(tree);
    EXPECT_TRUE(chunk.getOwnedNodes().empty());
    EXPECT_EQ(tree.getNodesInUse(), initialNodes);
    EXPECT_TRUE(rootIsEmpty());
}

TEST_F(ChunkSubtreeTest, EveryCellReadsBackAndUnlinkingTheLastChunkEmptiesTheTree) {
    std::mt19937 random(11);
    const uint32_t kinds[] = {air, stone, dirt, water, looks.slab, looks.pillar};
    // Layers with a mixed band, at negative coordinates.
    ChunkSubtree chunk({-32, -16, -48});
    fill(chunk, [&](int, int, int z) {
        if (z < 8) return stone;
        if (z < 12) return kinds[random() % 6];
        return z == 12 ? dirt : air;
    });
    const uint32_t root = chunk.link(tree);
    EXPECT_FALSE(VoxelTree::isLeaf(root));
    expectCells(chunk, "layers");
    // The lower half is all stone: one leaf for each of its four 8-block octants.
    for (uint32_t i : {0u, 1u, 2u, 3u}) EXPECT_EQ(tree.getChildNode(root, i), stone) << i;
    // Each upper octant holds dirt at z 12 and air above it, so none can collapse, whatever the
    // random band contains.
    for (uint32_t i : {4u, 5u, 6u, 7u}) EXPECT_FALSE(VoxelTree::isLeaf(tree.getChildNode(root, i))) << i;

    chunk.unlink(tree);
    EXPECT_EQ(tree.getNodesInUse(), initialNodes);
    EXPECT_TRUE(rootIsEmpty());
}

TEST_F(ChunkSubtreeTest, NeighboursShareThePathAndEachUnlinksAlone) {
    // The first two chunks share their path down to the level 8 node, while x = 2048 is voxel 2^14
    // and falls under another child of the root. Unlinking must therefore keep path nodes still in
    // use.
    ChunkSubtree left({0, 0, 0}), right({16, 0, 0}), far({2048, 0, 0});
    fill(left, [](int x, int, int) { return x < 8 ? stone : dirt; });
    fill(right, [&](int, int y, int) { return y == 3 ? looks.slab : water; });
    fill(far, [](int, int, int z) { return z == 0 ? stone : air; });
    left.link(tree);
    right.link(tree);
    far.link(tree);
    expectCells(left, "left");
    expectCells(right, "right");
    expectCells(far, "far");

    left.unlink(tree);
    EXPECT_EQ(valueAt(tree, {5, 5, 5}), air);
    expectCells(right, "right after left went");
    expectCells(far, "far after left went");
    right.unlink(tree);
    expectCells(far, "far alone");
    far.unlink(tree);
    EXPECT_EQ(tree.getNodesInUse(), initialNodes);
    EXPECT_TRUE(rootIsEmpty());
}

TEST_F(ChunkSubtreeTest, ABlockChangedBeforeTheLinkIsKeptByIt) {
    ChunkSubtree chunk({64, 64, 0});
    fill(chunk, [](int, int, int z) { return z < 8 ? stone : air; });
    // Nothing is linked yet, so the change has to be held in the cells, at local (6, 7, 12), for
    // link to build from.
    chunk.setBlock(tree, {70, 71, 12}, looks.pillar);
    chunk.link(tree);
    EXPECT_EQ(valueAt(tree, {70, 71, 12}), looks.pillar);
    expectCells(chunk, "after the link");
    chunk.unlink(tree);
    EXPECT_EQ(tree.getNodesInUse(), initialNodes);
}

TEST_F(ChunkSubtreeTest, CellsAreReadThroughThePaletteOrRaw) {
    // Palette form: entries are block id × 256 + meta.
    DenseArray palette(16, 0);
    palette.push(0x0000);
    palette.push(0x0307);
    DenseArray cells(2, ChunkSubtree::cellCount);
    cells.set(ChunkSubtree::cellIndex(1, 0, 0), 1);
    std::vector<std::tuple<uint32_t, int, int>> seen;
    // Collecting only cells that are not zero makes the size check below prove that every other
    // index resolved to palette entry 0. Entry 1, 0x0307, splits into id 3 and meta 7.
    ChunkSubtree::forEachCell(palette, cells, [&](uint32_t i, int id, uint8_t meta) {
        if (id != 0 || meta != 0) seen.emplace_back(i, id, meta);
    });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], std::make_tuple(ChunkSubtree::cellIndex(1, 0, 0), 3, 7));

    // Raw form: the cells hold the packed values.
    DenseArray raw(16, ChunkSubtree::cellCount);
    raw.set(ChunkSubtree::cellIndex(15, 15, 15), 0x1A02);
    uint32_t visited = 0;
    // The empty palette selects the raw form, where 0x1A02 is read directly as id 0x1A and meta 2.
    ChunkSubtree::forEachCell(DenseArray(), raw, [&](uint32_t i, int id, uint8_t meta) {
        ++visited;
        if (i == ChunkSubtree::cellIndex(15, 15, 15)) {
            EXPECT_EQ(id, 0x1A);
            EXPECT_EQ(meta, 2);
        } else {
            EXPECT_EQ(id, 0);
        }
    });
    // Without this count the test would pass if the callback never ran, as the other checks sit
    // inside it.
    EXPECT_EQ(visited, ChunkSubtree::cellCount);
}

} // namespace chunk_subtree_test
