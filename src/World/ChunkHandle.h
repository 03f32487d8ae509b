#pragma once
// Keeps a chunk in memory: each live handle is one count of the chunk's
// handle count, and the last one to go queues the chunk for purging. World
// thread only, and never longer than the world.
#include <memory>

class Chunk;
class World;

class ChunkHandle {
public:
    // Adopts one count the caller has already added.
    ChunkHandle(World& world, std::shared_ptr<Chunk> chunk);
    // A handle with a count of its own on a chunk the caller holds by pointer.
    static ChunkHandle retain(World& world, std::shared_ptr<Chunk> chunk);
    ChunkHandle(const ChunkHandle& other);
    // Gives back its own count, then takes one on the other's chunk. The
    // world stays.
    ChunkHandle& operator=(const ChunkHandle& other);
    ~ChunkHandle();

    operator std::shared_ptr<Chunk>() const { return chunk; }
    Chunk& operator*() const { return *chunk; }
    Chunk* operator->() const { return chunk.get(); }
    friend bool operator==(const ChunkHandle& a, const ChunkHandle& b) { return a.chunk == b.chunk; }

private:
    void release();

    World& world;
    std::shared_ptr<Chunk> chunk;
};
