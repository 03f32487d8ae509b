/*
 * Finds chunks by descending from a starting node to level 0, one child per level. The start is
 * the root or, given a hint, the nearest ancestor of the hint that contains the position. Lookups
 * stop at the first gap, while requests fill gaps and retain the chunk they reach.
 */
#include "World/WorldGrid.h"

#include "World/Chunk.h"
#include "World/World.h"
#include "World/WorldGridNode.h"
#include "core/Log.h"

WorldGrid::WorldGrid(World& world) : world(world) {}

WorldGrid::~WorldGrid() = default;

std::shared_ptr<WorldGridNode> WorldGrid::getRootNode() {
    if (!root) {
        root = std::make_shared<WorldGridNode>(nullptr, Position(0, 0, 0), 0);
        // The root is stored before this call, so a callback that asks for it gets this node
        // instead of making a second one.
        world.onWorldGridNodeCreated(root);
    }
    return root;
}

std::shared_ptr<WorldGridNode> WorldGrid::findStart(const Position& position, std::shared_ptr<WorldGridNode> hint) {
    if (!hint) return getRootNode();
    // Climbs until the position fits; the root contains every position, so only a detached node
    // runs out of parents.
    while (!hint->containsPos(position)) {
        std::shared_ptr<WorldGridNode> above = hint->getParent();
        if (!above) crash("Unexpected condition: a node without a parent being used as a hint!");
        hint = std::move(above);
    }
    return hint;
}

std::shared_ptr<Chunk> WorldGrid::getChunk(const Position& position, std::shared_ptr<WorldGridNode> hint) {
    std::shared_ptr<WorldGridNode> node = findStart(position, std::move(hint));
    while (node->getLevel() != 0) {
        node = node->walkDown(world, position, false);
        if (!node) return nullptr;
    }
    return node->getChunk();
}

Chunk* WorldGrid::peekChunk(const Position& position) const {
    WorldGridNode* node = root.get();
    while (node && node->getLevel() != 0) node = node->peekChild(position);
    return node ? node->peekChunk() : nullptr;
}

ChunkHandle WorldGrid::requestChunk(const Position& position, std::shared_ptr<WorldGridNode> hint) {
    std::shared_ptr<WorldGridNode> node = findStart(position, std::move(hint));
    while (node->getLevel() != 0) node = node->walkDown(world, position, true);
    // Makes the chunk if the node has none, so the handle below gets an existing chunk.
    node->retainChunk(world);
    return ChunkHandle(world, node->getChunk());
}

void WorldGrid::updateChunkCountsWithinBox(World& boxWorld, const BoundingBox<cint<int>>& box, int delta,
                                           const std::function<void(Chunk&)>& onChunk) {
    getRootNode()->updateChunkCountsWithinBox(boxWorld, box, delta, onChunk);
}
