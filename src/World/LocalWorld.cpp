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
    dispatchTask<GenericAsyncTask>(
        [this, node] {
            if (!isClosing()) node->loadComponents(store);
            node->markLoaded();
        },
        0.0f, AsyncTask::PriorityClass::Secondary);
}

bool LocalWorld::canPurgeChunk(Chunk& chunk) {
    if (chunk.getNeedsSaving()) return false;
    if (std::optional<uint64_t> generation = chunk.getSavedGeneration()) return store.hasGenerationPassed(*generation);
    return true;
}

void LocalWorld::onChunkLoaded(std::shared_ptr<Chunk>) {}
