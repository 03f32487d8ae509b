#include "World/LocalWorld.h"

#include "World/Chunk.h"
#include "World/ChunkLoadTask.h"
#include "World/WorldGridNode.h"
#include "core/Async.h"

LocalWorld::LocalWorld() = default;

LocalWorld::~LocalWorld() = default;

void LocalWorld::onChunkRequested(std::shared_ptr<Chunk> chunk) {
    dispatchTask<ChunkLoadTask>(*this, std::move(chunk), getChunkWindow());
}

void LocalWorld::onWorldGridNodeCreated(std::shared_ptr<WorldGridNode> node) {
    // A node has nothing of its own to load yet.
    dispatchTask<GenericAsyncTask>([node] { node->markLoaded(); }, 0.0f, AsyncTask::PriorityClass::Secondary);
}

void LocalWorld::onChunkLoaded(std::shared_ptr<Chunk>) {}
