#pragma once
// The sparse tree of grid nodes through which a world finds its chunks: eight
// levels over the signed 32-bit block coordinates, nodes made on demand along
// the paths to requested chunks. World thread only.
#include <functional>
#include <memory>

#include <glm/vec3.hpp>

#include "World/ChunkHandle.h"
#include "core/BoundingBox.h"
#include "core/cint.h"

class Chunk;
class World;
class WorldGridNode;

class WorldGrid {
public:
    using Position = glm::vec<3, cint<int>>;

    explicit WorldGrid(World& world);
    ~WorldGrid();
    WorldGrid(const WorldGrid&) = delete;
    WorldGrid& operator=(const WorldGrid&) = delete;

    // Made (and reported to the world) on first use.
    std::shared_ptr<WorldGridNode> getRootNode();
    // The chunk holding the position, ready or not, or empty; creates nothing.
    // A hint (a node used recently) starts the search low in the tree.
    std::shared_ptr<Chunk> getChunk(const Position& position, std::shared_ptr<WorldGridNode> hint = nullptr);
    // The same without counting references: the chunk, or null. It stays
    // valid until the world next purges a chunk.
    Chunk* peekChunk(const Position& position) const;
    // A handle on the chunk holding the position, creating the nodes on the
    // way and the chunk, whose load then begins.
    ChunkHandle requestChunk(const Position& position, std::shared_ptr<WorldGridNode> hint = nullptr);
    // Retains (+1) or releases (-1) every chunk in the box; see WorldGridNode.
    void updateChunkCountsWithinBox(World& world, const BoundingBox<cint<int>>& box, int delta,
                                    const std::function<void(Chunk&)>& onChunk);

private:
    std::shared_ptr<WorldGridNode> findStart(const Position& position, std::shared_ptr<WorldGridNode> hint);

    World& world;
    std::shared_ptr<WorldGridNode> root;
};
