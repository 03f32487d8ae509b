/*
 * Keeps the process's one worker pool and forwards the public functions to it. initAsync must come
 * first: dispatching and barriers end in crash without a pool, while the pending count is then 0
 * and pausing does nothing. pauseAsync and resumeAsync stop and restart the same pool's threads,
 * with paused telling which is due.
 */
#include "core/Async.h"

#include <stdexcept>

#include "core/AsyncPool.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "platform/CpuCount.h"

namespace {
// Lives until the process ends; its threads stop only while a test pauses them.
async::AsyncPool* pool = nullptr;
bool paused = false;

async::AsyncPool& getPool() {
    if (!pool) crash("The worker pool is not started.");
    return *pool;
}
} // namespace

void initAsync() {
    int count = async::chooseAsyncThreadCount(settings.numAsyncThreads, platform::usableCpuCount());
    // Held by a plain pointer, so no destructor joins the workers when the process exits.
    auto created = new async::AsyncPool(count);
    try {
        // Not detached, so that pauseAsync can join the threads later.
        created->start(false);
    } catch (const std::exception& error) {
        crash(error.what());
    }
    // Set only once all the threads have started.
    pool = created;
    paused = false;
}

void pauseAsync() {
    if (!pool || paused) return;
    pool->stop();
    paused = true;
}

void resumeAsync() {
    if (!pool || !paused) return;
    try {
        pool->start(false);
    } catch (const std::exception& error) {
        crash(error.what());
    }
    paused = false;
}

void dispatchTaskPriv(std::unique_ptr<AsyncTask> task) {
    getPool().dispatchTaskPriv(std::move(task));
}

int getPendingTasks() {
    return pool ? pool->getPendingTasks() : 0;
}

void setPriorityContext(std::shared_ptr<const AsyncTask::PriorityContext> context, bool reshuffle) {
    getPool().setPriorityContext(std::move(context), reshuffle);
}

void afterAsyncBarrier(AsyncBarrier barrier, std::function<void()> function) {
    getPool().afterAsyncBarrier(barrier, std::move(function));
}

void awaitAsyncBarrier(AsyncBarrier barrier) {
    getPool().awaitAsyncBarrier(barrier);
}
