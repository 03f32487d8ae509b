#include "core/Async.h"

#include <stdexcept>

#include "core/AsyncPool.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "platform/CpuCount.h"

namespace {
// Lives until the process ends; its threads are never stopped.
async::AsyncPool* pool = nullptr;

async::AsyncPool& getPool() {
    if (!pool) crash("The worker pool is not started.");
    return *pool;
}
} // namespace

void initAsync() {
    int count = async::chooseAsyncThreadCount(settings.numAsyncThreads, platform::usableCpuCount());
    auto created = new async::AsyncPool(count);
    try {
        created->start(true);
    } catch (const std::exception& error) {
        crash(error.what());
    }
    pool = created;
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
