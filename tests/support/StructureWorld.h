#pragma once
// A local world of hand-placed blocks for the machine-block tests: every
// chunk is ready as soon as it is asked for (unless the test holds chunk
// loading), empty of blocks, and the world's block table holds the names
// the test gives.
#include <memory>
#include <string>
#include <vector>

#include "World/Chunk.h"
#include "World/ChunkHandle.h"
#include "World/LocalWorld.h"
#include "World/WorldGridNode.h"
#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "items/IWorldActor.h"

namespace testutil {

// A full block that is nothing but its name.
class NamedBlock : public Block {
public:
    explicit NamedBlock(std::string name) : Block(std::move(name), "", 1) {}
    void loadBlockSprites(BlockAtlas&, Bitmap&, VoxelSprite&) override {}
    uint32_t getBlockSprite(Position, uint8_t, World&) override { return 0; }
    bool isFullyOpaque() override { return true; }
};

// Registers a block of class B under the name unless the registry (with
// the catalogue, when it has one) already holds that name.
template <typename B = NamedBlock, typename... Args>
Block& ensureBlock(const std::string& name, Args&&... args) {
    if (blockRegistry.isValidBlock(name)) return blockRegistry.getBlockByName(name);
    return blockRegistry.registerBlock<B>(name, std::forward<Args>(args)...);
}

class StructureWorld : public LocalWorld {
public:
    // The names must be registered; "main:air" comes first by itself.
    explicit StructureWorld(std::vector<std::string> names) {
        names.insert(names.begin(), "main:air");
        onBlockTableLoaded(names);
    }

    uint64_t getWorldTime() const override { return 0; }
    void onChunkRequested(std::shared_ptr<Chunk> chunk) override {
        if (holdChunks)
            waiting.push_back(std::move(chunk));
        else
            chunk->markLoadingComplete();
    }
    void onWorldGridNodeCreated(std::shared_ptr<WorldGridNode> node) override { node->markLoaded(); }

    static glm::ivec3 localOf(const Position& p) {
        return {static_cast<int>(p.x) & 15, static_cast<int>(p.y) & 15, static_cast<int>(p.z) & 15};
    }
    // The ready chunk of the position, kept loaded for the world's life.
    std::shared_ptr<Chunk> chunkAt(const Position& p) {
        kept.push_back(requestChunk(p));
        return kept.back();
    }
    void put(const Position& p, const std::string& name, uint8_t meta = 0) {
        chunkAt(p)->setBlockAndMeta(localOf(p), getBlockId(name), meta);
    }
    std::string nameAt(const Position& p) {
        return getBlockById(chunkAt(p)->getBlockAndMeta(localOf(p)).first).getName();
    }
    uint8_t metaAt(const Position& p) { return chunkAt(p)->getBlockAndMeta(localOf(p)).second; }
    std::optional<Position> anchorAt(const Position& p) { return chunkAt(p)->getAnchor(localOf(p)); }

    // Chunks asked for while set stay loading.
    bool holdChunks = false;
    std::vector<std::shared_ptr<Chunk>> waiting;
    std::vector<ChunkHandle> kept;
};

// An actor that looks towards the side the test sets.
class FacingActor : public IWorldActor {
public:
    explicit FacingActor(Side facing) : facing(facing) {}
    Side getSideFacing2D() const override { return facing; }
    bool isUsingItemDirectly() const override { return false; }
    void achieve(const std::string& milestoneId, int achievementBit) override {
        achievements.emplace_back(milestoneId, achievementBit);
    }

    Side facing;
    std::vector<std::pair<std::string, int>> achievements;
};

} // namespace testutil
