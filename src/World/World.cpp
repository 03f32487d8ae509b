#include "World/World.h"

#include "World/Chunk.h"

void World::beginChunkLoad(std::shared_ptr<Chunk> chunk) {
    numLoadedChunks.fetch_add(1);
    onChunkRequested(std::move(chunk));
}

void World::enqueueForPurge(std::shared_ptr<Chunk> chunk) {
    chunk->purgePass = housekeepingPass;
    if (chunk->inPurgeQueue) return;
    chunk->inPurgeQueue = true;
    purgeQueue.push_back(std::move(chunk));
}
