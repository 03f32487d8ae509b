/*
 * Spreads jobs over a fixed set of workers. Dispatching raises the pending count, which is also
 * handed to each worker, and picks the next worker in turn. A barrier sends one shared waiter to
 * every worker, and awaitAsyncBarrier builds a blocking wait on that, so it returns only while the
 * workers' threads run.
 */
#include "core/AsyncPool.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "core/Log.h"

namespace async {

AsyncPool::AsyncPool(int workerCount) {
    workers.reserve(workerCount);
    for (int i = 0; i < workerCount; ++i) workers.push_back(std::make_unique<Worker>(pendingTasks));
}

AsyncPool::~AsyncPool() {
    stop();
}

void AsyncPool::stop() {
    for (auto& worker : workers) worker->stop();
}

void AsyncPool::start(bool detach) {
    for (size_t i = 0; i < workers.size(); ++i) {
        try {
            workers[i]->start(detach);
        } catch (const std::system_error& error) {
            throw std::runtime_error(
                formatString("Could not start async thread $+ of $+: $+", i + 1, workers.size(), error.what()));
        }
    }
}

void AsyncPool::dispatchTaskPriv(std::unique_ptr<AsyncTask> task) {
    // Counted before the worker can see the job, or a quick worker could finish it first and take
    // the count below 0.
    pendingTasks.fetch_add(1);
    // Three workers are picked as 0, 1, 2, 0 and so on. The pool needs at least one, since a
    // remainder by 0 is undefined.
    uint32_t target = roundRobin.fetch_add(1) % static_cast<uint32_t>(workers.size());
    workers[target]->dispatch(std::move(task));
}

void AsyncPool::setPriorityContext(std::shared_ptr<const AsyncTask::PriorityContext> context, bool reshuffle) {
    for (auto& worker : workers) worker->setPriorityContext(context, reshuffle);
}

void AsyncPool::afterAsyncBarrier(AsyncBarrier barrier, std::function<void()> function) {
    int count = getWorkerCount();
    auto waiter = std::make_shared<BarrierWaiter>(count, std::move(function));
    // The last worker always queues the waiter, so the function runs on a
    // worker thread once every worker has passed, never on the caller's.
    for (int i = 0; i < count; ++i) workers[i]->dispatchBarrierWaiter(barrier, waiter, i == count - 1);
}

void AsyncPool::awaitAsyncBarrier(AsyncBarrier barrier) {
    // The function refers to these locals, so this call must not return before it has run.
    std::mutex mutex;
    std::condition_variable passed;
    bool done = false;
    afterAsyncBarrier(barrier, [&] {
        std::lock_guard<std::mutex> guard(mutex);
        done = true;
        // Woken under the lock: the waiter may return and end these locals
        // as soon as the lock is released.
        passed.notify_one();
    });
    std::unique_lock<std::mutex> guard(mutex);
    // Testing done covers a function that ran before this wait began, and wakes without a cause.
    passed.wait(guard, [&] { return done; });
}

int chooseAsyncThreadCount(std::optional<int> setting, unsigned usableCpus) {
    // Capped at 1048576 so that the unsigned count fits an int.
    const int cpus = static_cast<int>(std::min(usableCpus, 1u << 20));
    if (setting) {
        int count = std::max(*setting, 1);
        if (cpus != 0 && count > cpus) {
            Log::warn(formatString("The 'numAsyncThreads' setting asks for $+ async threads, but this process can use "
                                   "only $+ processors.",
                                   count, cpus));
            count = cpus;
        }
        Log::info(formatString("Using $+ async threads, based on the 'numAsyncThreads' setting.", count));
        return count;
    }
    if (cpus != 0) {
        // 8 processors give 7 workers; 2 or 1 give one.
        int count = cpus > 2 ? cpus - 1 : 1;
        Log::info(formatString("Using $+ async threads, based on hardware.", count));
        return count;
    }
    Log::error("Failed to detect the number of hardware threads; will use 2 async threads as fallback.");
    return 2;
}

} // namespace async
