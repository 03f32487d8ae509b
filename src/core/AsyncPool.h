#pragma once
// Internal to the worker pool: the pool object behind the functions of
// core/Async.h. The process has one, made by initAsync; tests make their own.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/AsyncWorker.h"

namespace async {

class AsyncPool {
public:
    // Creates the workers without starting their threads.
    explicit AsyncPool(int workerCount);
    // Joins threads started joinable; a pool with detached threads must live
    // until the process ends.
    ~AsyncPool();
    AsyncPool(const AsyncPool&) = delete;
    AsyncPool& operator=(const AsyncPool&) = delete;

    // Starts the workers' threads in index order. A thread the system cannot
    // start throws std::runtime_error saying which one and why.
    void start(bool detach);
    // Lets joinable threads finish what is queued, then joins them.
    void stop();

    void dispatchTaskPriv(std::unique_ptr<AsyncTask> task);
    int getPendingTasks() const { return pendingTasks.load(); }
    void setPriorityContext(std::shared_ptr<const AsyncTask::PriorityContext> context, bool reshuffle);
    void afterAsyncBarrier(AsyncBarrier barrier, std::function<void()> function);
    void awaitAsyncBarrier(AsyncBarrier barrier);

    int getWorkerCount() const { return static_cast<int>(workers.size()); }
    Worker& getWorker(int index) { return *workers[index]; }

private:
    std::vector<std::unique_ptr<Worker>> workers;
    // Apart: the counter is the dispatchers' alone, the count every worker's too.
    alignas(64) std::atomic<uint32_t> roundRobin{0};
    alignas(64) std::atomic<int32_t> pendingTasks{0};
};

// The number of workers: the setting when it holds a number, at most the CPUs
// the process can use (more threads than those only compete for them), else
// those CPUs less one (at least 1), else 2 when their number is unknown (0).
// Logs which rule chose it.
int chooseAsyncThreadCount(std::optional<int> setting, unsigned usableCpus);

} // namespace async
