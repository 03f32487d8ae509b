/*
 * Hands chunk loading and the set-up of world grid nodes to tasks, and decides when a chunk may
 * leave memory. A loaded chunk comes back through chunkLoaded, which keeps it in a list until
 * openLoadReports has run and passes it straight on afterwards; one that has monitors is then
 * noted for the later check of its watchers. Jobs that touch the store are counted in a shared
 * JobCount.
 */
#include "World/LocalWorld.h"

#include <utility>

#include "World/Chunk.h"
#include "World/ChunkLoadTask.h"
#include "World/WorldGridNode.h"
#include "core/Async.h"

// Chunks and nodes ------------------------------------------------------------------

void LocalWorld::onChunkRequested(std::shared_ptr<Chunk> chunk) {
    dispatchTask<ChunkLoadTask>(*this, std::move(chunk), getChunkWindow());
}

std::shared_ptr<const void> LocalWorld::holdForJob() {
    std::shared_ptr<JobCount> count = jobs;
    {
        std::lock_guard<std::mutex> guard(count->lock);
        ++count->held;
    }
    // The pointer is null and exists for its deleter, which runs once the last copy is gone. The
    // deleter owns count too, so the lock and the counter outlast the world object if a job does.
    return std::shared_ptr<const void>(nullptr, [count](const void*) {
        std::lock_guard<std::mutex> guard(count->lock);
        if (--count->held == 0) count->none.notify_all();
    });
}

void LocalWorld::onWorldGridNodeCreated(std::shared_ptr<WorldGridNode> node) {
    dispatchTask<GenericAsyncTask>(
        [this, node, hold = holdForJob()] {
            if (!isClosing()) {
                node->loadComponents(store);
                queueWiringRebuild(node);
            }
            node->markLoaded();
        },
        0.0f, AsyncTask::PriorityClass::Secondary);
}

bool LocalWorld::canPurgeChunk(Chunk& chunk) {
    absorbCommits();
    if (chunk.getNeedsSaving()) return false;
    // Saved only once the commit holding it has finished and its refusals
    // are known.
    if (std::optional<uint64_t> generation = chunk.getSavedGeneration()) return *generation <= acceptedGeneration;
    return true;
}

void LocalWorld::chunkLoaded(std::shared_ptr<Chunk> chunk) {
    if (!loadReportsOpen.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> guard(loadReportLock);
        // Looked at again under the lock: openLoadReports may have emptied the list since the
        // first look, and a chunk added after that would not be reported.
        if (!loadReportsOpen.load(std::memory_order_relaxed)) {
            loadsBeforeOpening.push_back(std::move(chunk));
            return;
        }
    }
    onChunkLoaded(std::move(chunk));
}

void LocalWorld::openLoadReports() {
    if (loadReportsOpen.load(std::memory_order_acquire)) return;
    std::vector<std::shared_ptr<Chunk>> kept;
    {
        std::lock_guard<std::mutex> guard(loadReportLock);
        kept.swap(loadsBeforeOpening);
        loadReportsOpen.store(true, std::memory_order_release);
    }
    for (std::shared_ptr<Chunk>& chunk : kept) onChunkLoaded(std::move(chunk));
}

void LocalWorld::onChunkLoaded(std::shared_ptr<Chunk> chunk) {
    if (std::as_const(*chunk).getMonitors().empty()) return;
    std::lock_guard<std::mutex> guard(loadedMonitorLock);
    loadedWithMonitors.push_back(chunk);
}

void LocalWorld::markNodeForUpdate(std::shared_ptr<WorldGridNode> node) {
    // The flag keeps a node from standing twice in its level's list.
    if (node->queuedForUpdate) return;
    node->queuedForUpdate = true;
    unsigned level = node->getLevel();
    nodesToUpdate[level].push_back(std::move(node));
}
