#include "World/World.h"

#include "World/Chunk.h"
#include "blocks/BlockRegistry.h"
#include "entities/Entity.h"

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

// ---- Entities and players ----

Block* World::getBlockAt(const BlockPosition&) {
    return nullptr;
}

void World::sendMessageToEntity(uint64_t id, const void* data, uint64_t size) {
    deliverEntityMessage(id, data, size);
}

void World::deliverEntityMessage(uint64_t id, const void* data, uint64_t size) {
    auto found = entities.find(id);
    if (found == entities.end()) return;
    // The entity may leave the table while it handles the message.
    std::shared_ptr<Entity> entity = found->second;
    entity->onMessage(data, size);
}

void World::deliverPeerEntityMessage(uint64_t id, const void* data, uint64_t size) {
    auto found = entities.find(id);
    if (found == entities.end()) return;
    std::shared_ptr<Entity> entity = found->second;
    if (isLocal() && !entity->acceptsFromClient(data, size)) return;
    entity->onMessage(data, size);
}

void World::forEachEntity(const std::function<void(std::shared_ptr<Entity>)>& function) const {
    for (const auto& [id, entity] : entities) function(entity);
}

std::shared_ptr<Entity> World::getEntity(uint64_t id) const {
    auto found = entities.find(id);
    return found == entities.end() ? nullptr : found->second;
}
