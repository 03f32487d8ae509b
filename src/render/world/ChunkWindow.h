#pragma once
// The client's window onto the world around the player. It keeps the chunks
// of the visible box retained through a world view, has each chunk's grid
// computed on a worker and links the chunks into its voxel tree, nearest
// first and at most 32 per update; it runs the block effects of the shown
// chunks, holds the particle pool they emit into, and hands block lights to
// the screen's lighting stage. Made by the in-game screen and owned by the
// world from then on. Render thread only, except submitGeneratedChunk.
#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "World/ChunkHandle.h"
#include "World/IChunkWindow.h"
#include "World/WorldView.h"
#include "core/BoundingBox.h"
#include "core/LightSource.h"
#include "core/fixed.h"
#include "render/world/ParticlesStage.h"
#include "render/world/VoxelTree.h"
#include "worldgen/IParticleEmitter.h"

class Chunk;
class ILightingStage;
class Player;
class World;
template<typename T>
class GPUMirroredArray;

class ChunkWindow : public IChunkWindow, public IParticleEmitter {
public:
    using Box = BoundingBox<cint<int>>;
    using Particle = ParticlesStage::Particle;
    static constexpr int bucketCount = 32;
    static constexpr int encodesPerUpdate = 32;
    // Milliseconds of encoding an update may spend past its first chunk: half a
    // world step, so that a view streaming in never holds back the updates.
    static constexpr uint64_t encodeBudgetMs = 8;
    // Nodes kept free for the shown chunks' block changes; a chunk is only
    // encoded while its own nodes, the path to it and this still fit.
    static constexpr uint64_t treeHeadroom = 65536;

    // With a graphics context the tree and the particle pool live on its
    // device; without one (tests) on the host only. The lights go to the
    // lighting stage given.
    ChunkWindow(World& world, std::shared_ptr<Player> player, std::shared_ptr<ILightingStage> lighting);
    ~ChunkWindow() override;
    ChunkWindow(const ChunkWindow&) = delete;
    ChunkWindow& operator=(const ChunkWindow&) = delete;

    // IChunkWindow.
    std::shared_ptr<IChunkEncoder> createEncoder(std::shared_ptr<Chunk> chunk) override;
    void submitGeneratedChunk(std::shared_ptr<Chunk> chunk) override;
    void submitReceivedChunk(std::shared_ptr<Chunk> chunk) override;
    void addChunkWithEffects(std::shared_ptr<Chunk> chunk) override;
    uint32_t createTreeNode(uint32_t fill) override { return tree.createNode(fill); }
    void releaseTreeNode(uint32_t node) override { tree.releaseNode(node); }

    // Shows the chunks overlapping the box (block coordinates, maximum
    // exclusive), cut to the drawn distance once there is one; the same box
    // again does nothing.
    void setVisibleBox(const Box& box) override;
    const Box& getVisibleBox() const { return visibleBox; }
    // How many chunks from the player's chunk the chunk lies along x or y, whichever is more.
    int ringOf(const Chunk& chunk) const;
    // Once the tree could not hold the view: how many chunks round the
    // player's chunk, along x and y, are still drawn.
    std::optional<int> getDrawnDistance() const { return drawnDistance; }
    // Once per fixed update, after the world's own.
    void update();
    // Lets go of every chunk (the screen leaves, or the world failed).
    void purge();

    // The pool never holds more slots than one frame draws; a particle that
    // finds no free slot then is dropped and counted, and the first drop is
    // logged. Each update frees the slots of the particles that have died,
    // in the order of their end times, and cuts the pool after its last live
    // particle: the work follows the particles born and dying, not the
    // pool's length.
    static constexpr uint64_t maxParticles = ParticlesStage::maxInstancesPerFrame;

    // Particles emitted by block effects and the weather. Their times, on the
    // project clock, are turned to the SDL tick counter the particle
    // programs compare with the frame's ticks.
    void emitParticle(const IParticleEmitter::Particle& particle) override;
    // A record whose times are already SDL ticks.
    void emitParticle(Particle particle);
    uint64_t getParticleCount() const { return particleMirror.size(); }
    uint64_t getDroppedParticles() const { return droppedParticles; }
    const Particle& getParticle(uint64_t slot) const { return particleMirror[slot]; }
    const std::vector<uint64_t>& getFreeParticles() const { return freeParticles; }
    // The device copy of the pool; null without a graphics context.
    GPUMirroredArray<Particle>* getGpuParticles() { return gpuParticles.get(); }

    uint32_t addBlockLight(const LightSource& light);
    void setBlockLight(uint32_t slot, const LightSource& light);
    void releaseBlockLight(uint32_t slot);

    bool isChunkInView(const Chunk& chunk) const;
    int getEncodingBucket(const Chunk& chunk) const;
    const std::vector<ChunkHandle>& getBucket(int bucket) const { return encodingBuckets[bucket]; }
    const std::vector<std::shared_ptr<Chunk>>& getEffectChunks() const { return effectChunks; }
    // The player's position in blocks; (0, 0, 0) once purged.
    glm::dvec3 getPlayerPosition() const;
    World& getWorld() { return world; }
    VoxelTree& getTree() { return tree; }
    // Encoders count themselves in and out: grid tasks on other threads use
    // this window and its world until their encoder goes.
    void noteEncoderMade();
    void noteEncoderGone();

private:
    void pushEncodingChunk(const ChunkHandle& handle);
    void checkReadyChunks();
    void checkEncodingChunks();
    void reprioritiseEncodingChunks();
    void detachAll();
    void detachSubmitted();
    void awaitEncoders();
    void releaseDeadParticles();
    void onChunkRetained(Chunk& chunk);
    void onChunkReleased(Chunk& chunk);
    void writeParticle(uint64_t slot, const Particle& particle);
    static void removeSwapLast(std::vector<ChunkHandle>& bucket, size_t index);

    World& world;
    std::shared_ptr<Player> player;
    std::shared_ptr<ILightingStage> lighting;
    VoxelTree tree;
    std::array<uint8_t, 1024> distanceBucket{};
    WorldView view;
    std::array<std::vector<ChunkHandle>, bucketCount> encodingBuckets;
    std::vector<std::shared_ptr<Chunk>> effectChunks;
    Box visibleBox{0, 0, 0, 0, 0, 0};
    std::vector<Particle> particleMirror;
    std::unique_ptr<GPUMirroredArray<Particle>> gpuParticles;
    // Slots given back, newest last; an entry whose slot has since been cut
    // off or taken again is skipped when met.
    std::vector<uint64_t> freeParticles;
    // The live slots by end time (a min-heap): the next to die on top.
    std::vector<std::pair<uint32_t, uint64_t>> particleEnds;
    uint64_t droppedParticles = 0;
    bool particleDropNoted = false;
    bool treeFullNoted = false;
    std::optional<int> drawnDistance;
    // The farthest ring round the player's chunk (x and y) a chunk was encoded in.
    int farthestRing = 0;
    // The box last asked for, before the drawn distance cut it.
    Box requestedBox{0, 0, 0, 0, 0, 0};
    glm::ivec3 effectOrigin{0};
    glm::dvec3 priorityOrigin{0.0};
    std::mutex submittedMutex;
    std::vector<std::shared_ptr<Chunk>> submittedChunks;
    std::mutex encodersMutex;
    std::condition_variable encodersGone;
    uint64_t liveEncoders = 0;
};
