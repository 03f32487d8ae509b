#pragma once
// One chunk's part of a voxel tree: the tree value of each of its 16 × 16 × 16
// cells (a leaf, or the root node of a block sprite in the atlas part of the
// tree) and the nodes made for it below the chunk's root. The cells are
// filled on a worker thread; link, setBlock and unlink change the tree on the
// render thread. The chunk encoder builds on it.
#include <array>
#include <cstdint>
#include <vector>
#include <glm/vec3.hpp>

#include "core/DenseArray.h"
#include "core/cint.h"

class VoxelTree;

class ChunkSubtree {
public:
    using Position = glm::vec<3, cint<int>>;
    static constexpr uint32_t cellCount = 4096;
    // The most nodes a chunk's subtree owns: its levels above the blocks.
    static constexpr uint32_t maxOwnedNodes = 1 + 8 + 64 + 512;

    // Cell index of local coordinates 0 to 15, x fastest.
    static uint32_t cellIndex(int x, int y, int z) { return uint32_t(x) | uint32_t(y) << 4 | uint32_t(z) << 8; }

    // Calls visit(cell index, block id, meta) for every cell of a chunk's
    // palette and cells (valid content, as the chunk keeps it): a cell holds
    // block id × 256 + meta, through the palette when there is one.
    template<typename Visit>
    static void forEachCell(const DenseArray& palette, const DenseArray& cells, Visit&& visit) {
        const uint32_t paletteSize = palette.getNumEntries();
        const uint32_t count = cells.getNumEntries() < cellCount ? cells.getNumEntries() : cellCount;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t value = cells.get(i);
            if (paletteSize > 0) value = palette.get(value);
            visit(i, static_cast<int>(value >> 8), static_cast<uint8_t>(value & 0xFF));
        }
    }

    // Every cell empty.
    explicit ChunkSubtree(const Position& origin);

    const Position& getOrigin() const { return origin; }
    void setCell(uint32_t index, uint32_t value) { cells[index] = value; }
    uint32_t getCell(uint32_t index) const { return cells[index]; }

    // Builds the chunk's subtree from the cells (a uniform region of any size
    // collapses to its one leaf) and links it into the tree at the chunk's
    // place, making the path nodes above it as needed. Returns the linked
    // value: the subtree's root node, or the leaf of a uniform chunk.
    uint32_t link(VoxelTree& tree);
    // Gives the block at a world position inside the chunk a new tree value,
    // in the cells and in the tree; the nodes this makes inside the chunk's
    // subtree belong to it.
    void setBlock(VoxelTree& tree, const Position& position, uint32_t value);
    // Takes the chunk out of the tree (path nodes left uniform collapse back
    // into leaves) and releases every node it owns.
    void unlink(VoxelTree& tree);

    // Nodes made for the chunk's subtree (level 7 and below), still held.
    const std::vector<uint32_t>& getOwnedNodes() const { return ownedNodes; }

private:
    uint32_t encodeNode(VoxelTree& tree, int level, int x, int y, int z);
    uint32_t detachRecur(VoxelTree& tree, int level, uint32_t value, glm::uvec3 voxel);
    static glm::uvec3 voxelOf(const Position& block);

    Position origin;
    std::array<uint32_t, cellCount> cells;
    std::vector<uint32_t> ownedNodes;
};
