#pragma once
// Turns one chunk into its part of the chunk window's voxel tree and into the
// side effects of its blocks: light sources for the lighting stage, looping
// background sounds, and block effects that emit particles. Made per chunk
// and window and owned by the chunk: the grid (every cell's sprite, sound,
// effects and light) is computed on a worker thread, then encode links it
// into the tree on the render thread, refreshBlock follows block changes and
// detach unlinks it before the chunk lets go of the encoder.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "World/IChunkEncoder.h"
#include "core/LightSource.h"
#include "render/world/ChunkSubtree.h"

class Block;
class BlockEffect;
class Chunk;
class ChunkWindow;
class Sound;
class World;
class SoundVoice;

class ChunkEncoder : public IChunkEncoder {
public:
    using Position = ChunkSubtree::Position;

    ChunkEncoder(ChunkWindow& window, const Chunk& chunk);
    // A detached (or never encoded) encoder only: one still holding light
    // slots or tree nodes ends the process.
    ~ChunkEncoder() override;
    ChunkEncoder(const ChunkEncoder&) = delete;
    ChunkEncoder& operator=(const ChunkEncoder&) = delete;

    // The distance in blocks from the chunk's origin to the player, / 512.
    float getEncodingRelativeDeadline() const override;
    void generateGrid(const DenseArray& palette, const DenseArray& cells) override;
    void encode() override;
    void refreshBlock(const Position& position) override;
    void detach() override;
    bool hasBlockEffects() const override { return !effects.empty(); }
    void updateEffects(IChunkWindow& window) override;

    // A cell gives light when its colour's length plus its variance exceeds 0.001.
    static bool emitsLight(glm::vec3 color, float variance);

    const ChunkSubtree& getSubtree() const { return subtree; }
    const std::unordered_map<uint32_t, uint32_t>& getLightSlots() const { return lightSlots; }
    size_t getNumPendingLights() const { return pendingLights.size(); }
    size_t getNumSounds() const { return sounds.size(); }
    const Position& getOrigin() const { return subtree.getOrigin(); }

private:
    void updateBlockSound(uint32_t cell, Sound& sound);
    void updateBlockEffectTable(uint32_t cell, Block& block, uint8_t meta);
    void updateBlockLight(uint32_t cell, Block& block, uint8_t meta);
    // The light of a cell's block, when it gives any.
    bool lightOf(uint32_t cell, Block& block, uint8_t meta, LightSource& out) const;

    ChunkWindow& window;
    // The grid reads blocks on a worker through the world, never the window.
    World& world;
    ChunkSubtree subtree;
    std::unordered_map<uint32_t, std::unique_ptr<SoundVoice>> sounds;
    std::unordered_map<uint32_t, std::vector<std::shared_ptr<BlockEffect>>> effects;
    // Cell index and light, found by the grid, added to the pool by encode.
    std::vector<std::pair<uint32_t, LightSource>> pendingLights;
    std::unordered_map<uint32_t, uint32_t> lightSlots;
};
