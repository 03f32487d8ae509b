/*
 * Builds a chunk's 16 x 16 x 16 cells into a piece of the voxel tree, hangs it in the right place,
 * and edits or removes it later. Linking encodes the cells bottom-up and then walks down from the
 * root, splitting leaves on the way. Nodes inside the chunk's region are recorded as owned and
 * released by unlinking; nodes above it are shared with neighbouring chunks and go only when they
 * become uniform.
 */
#include "render/world/ChunkSubtree.h"

#include "core/Log.h"
#include "render/world/VoxelTree.h"

namespace {

// Tree levels: the root is 15, the nodes holding chunk subtrees 8, a chunk's
// own subtree 7, the nodes holding blocks 4.
constexpr int chunkSubtreeRootLevel = 15;
constexpr int chunkSubtreeParentLevel = 8;
// A level L node spans 2^L voxels on each axis. A chunk is 16 blocks of 8 voxels, 128 = 2^7, and a
// level 4 node spans 16 voxels, two blocks.
constexpr int chunkSubtreeLevel = 7;
constexpr int chunkSubtreeBlockParentLevel = 4;

} // namespace

ChunkSubtree::ChunkSubtree(const Position& origin) : origin(origin) { cells.fill(VoxelTree::emptyLeaf); }

glm::uvec3 ChunkSubtree::voxelOf(const Position& block) {
    // Eight voxels per block, kept to 15 bits, so the tree repeats every 4096 blocks: block 4097
    // gives voxel 8 and block -1 gives 32760.
    auto axis = [](cint<int> v) { return (static_cast<uint32_t>(static_cast<int>(v)) << 3) & 0x7FFF; };
    return {axis(block.x), axis(block.y), axis(block.z)};
}

// Level here counts from single blocks, so 4 is the whole chunk, tree level 7. Bits 0, 1 and 2 of
// the child index choose the x, y and z half.
uint32_t ChunkSubtree::encodeNode(VoxelTree& tree, int level, int x, int y, int z) {
    if (level == 0) return cells[cellIndex(x, y, z)];
    VoxelTree::Node node;
    bool uniform = true;
    for (uint32_t i = 0; i < 8; ++i) {
        node.children[i] = encodeNode(tree, level - 1, 2 * x + int(i & 1), 2 * y + int((i >> 1) & 1),
                                      2 * z + int((i >> 2) & 1));
        uniform = uniform && node.children[i] == node.children[0];
    }
    // Only equal leaves merge. Eight equal sprite nodes must stay separate, since a single one in
    // their parent's place would show the sprite at twice its size.
    if (uniform && VoxelTree::isLeaf(node.children[0])) return node.children[0];
    uint32_t made = tree.createNode(node);
    ownedNodes.push_back(made);
    return made;
}

uint32_t ChunkSubtree::link(VoxelTree& tree) {
    const uint32_t value = encodeNode(tree, 4, 0, 0, 0);
    const glm::uvec3 voxel = voxelOf(origin);
    uint32_t node = 0;
    for (int level = chunkSubtreeRootLevel; level > chunkSubtreeParentLevel; --level) {
        const uint32_t i = VoxelTree::getChildNodeIndex(voxel, level);
        uint32_t child = tree.getChildNode(node, i);
        if (child == value) return value; // the region already holds exactly this
        // The new node replaces the leaf on the path to the chunk. It is not added to ownedNodes,
        // because other chunks may come to hang below it.
        if (VoxelTree::isLeaf(child)) {
            uint32_t made = tree.createNode(child);
            tree.setChildNode(node, i, made);
            child = made;
        }
        node = child;
    }
    tree.setChildNode(node, VoxelTree::getChildNodeIndex(voxel, chunkSubtreeParentLevel), value);
    return value;
}

void ChunkSubtree::setBlock(VoxelTree& tree, const Position& position, uint32_t value) {
    const glm::ivec3 local(static_cast<int>(position.x - origin.x), static_cast<int>(position.y - origin.y),
                           static_cast<int>(position.z - origin.z));
    if (local.x < 0 || local.x > 15 || local.y < 0 || local.y > 15 || local.z < 0 || local.z > 15)
        crash("Sanity check failed: ChunkSubtree::setBlock outside its chunk");
    // A later link builds from the cells, so a change made before it is kept.
    cells[cellIndex(local.x, local.y, local.z)] = value;
    const glm::uvec3 voxel = voxelOf(position);
    uint32_t node = 0;
    for (int level = chunkSubtreeRootLevel; level > chunkSubtreeBlockParentLevel; --level) {
        const uint32_t i = VoxelTree::getChildNodeIndex(voxel, level);
        uint32_t child = tree.getChildNode(node, i);
        if (VoxelTree::isLeaf(child)) {
            uint32_t made = tree.createNode(child);
            tree.setChildNode(node, i, made);
            // The new node sits one level below the current one: made from level 8 it is at 7,
            // inside the chunk and owned; made from level 9 it is at 8 and shared.
            if (level - 1 <= chunkSubtreeLevel) ownedNodes.push_back(made);
            child = made;
        }
        node = child;
    }
    // The walk stops at the block's parent, so only the reference is replaced and the sprite's own
    // nodes stay untouched. Nodes made uniform by the change are not merged here.
    tree.setChildNode(node, VoxelTree::getChildNodeIndex(voxel, chunkSubtreeBlockParentLevel), value);
}

uint32_t ChunkSubtree::detachRecur(VoxelTree& tree, int level, uint32_t value, glm::uvec3 voxel) {
    if (level == chunkSubtreeLevel || VoxelTree::isLeaf(value)) return VoxelTree::emptyLeaf;
    const uint32_t i = VoxelTree::getChildNodeIndex(voxel, level);
    tree.setChildNode(value, i, detachRecur(tree, level - 1, tree.getChildNode(value, i), voxel));
    // The result goes into the parent's slot, so the shared path can shrink step by step on the
    // way back up.
    return tree.releaseNodeIfUniform(value);
}

void ChunkSubtree::unlink(VoxelTree& tree) {
    const glm::uvec3 voxel = voxelOf(origin);
    const uint32_t i = VoxelTree::getChildNodeIndex(voxel, chunkSubtreeRootLevel);
    // The root is handled here, outside the recursion, so node 0 is never offered for release.
    tree.setChildNode(0, i, detachRecur(tree, chunkSubtreeRootLevel - 1, tree.getChildNode(0, i), voxel));
    // Released only after the tree has stopped pointing at them. The cells remain, so a later link
    // can build the chunk again.
    for (uint32_t node : ownedNodes) tree.releaseNode(node);
    ownedNodes.clear();
}
