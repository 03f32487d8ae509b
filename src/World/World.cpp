#include "World/World.h"

#include "World/Chunk.h"
#include "blocks/BlockRegistry.h"

Block& World::getBlockById(int id) const {
    if (id < 0 || static_cast<size_t>(id) >= blocksById.size()) return blockRegistry.getAirBlock();
    return *blocksById[id];
}

int World::getBlockId(const std::string& name) const {
    return blockIdsByName.at(name);
}

void World::onBlockTableLoaded(const std::vector<std::string>& names) {
    if (&names != &blockTable) blockTable = names;
    blocksById.clear();
    blockIdsByName.clear();
    for (const std::string& name : blockTable) {
        blockIdsByName[name] = static_cast<int>(blocksById.size());
        blocksById.push_back(&blockRegistry.getBlockByName(name));
    }
}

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
