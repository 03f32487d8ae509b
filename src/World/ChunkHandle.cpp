/*
 * Keeps each chunk's count of live handles: copying or retaining adds one, release() takes one
 * off, and reaching 0 queues the chunk for purging.
 */
#include "World/ChunkHandle.h"

#include "World/Chunk.h"
#include "World/World.h"

ChunkHandle::ChunkHandle(World& world, std::shared_ptr<Chunk> chunk) : world(world), chunk(std::move(chunk)) {}

ChunkHandle ChunkHandle::retain(World& world, std::shared_ptr<Chunk> chunk) {
    ++chunk->handleCount;
    return ChunkHandle(world, std::move(chunk));
}

ChunkHandle::ChunkHandle(const ChunkHandle& other) : world(other.world), chunk(other.chunk) { ++chunk->handleCount; }

ChunkHandle& ChunkHandle::operator=(const ChunkHandle& other) {
    // Copied before release() empties `chunk`, which on self-assignment is other.chunk too.
    std::shared_ptr<Chunk> taken = other.chunk;
    release();
    chunk = std::move(taken);
    ++chunk->handleCount;
    return *this;
}

ChunkHandle::~ChunkHandle() { release(); }

void ChunkHandle::release() {
    if (chunk->handleCount-- == 1) world.enqueueForPurge(chunk);
    chunk.reset();
}
