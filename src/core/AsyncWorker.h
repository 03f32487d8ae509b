#pragma once
// Internal to the worker pool: one worker thread with its own queues, and the
// barrier records it passes. Included by the pool and its tests only.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/AsyncTask.h"

namespace async {

// One barrier: the workers that still have to pass it and what to run when
// the last one has.
struct BarrierWaiter {
    BarrierWaiter(int workerCount, std::function<void()> function) : count(workerCount), function(std::move(function)) {}

    // Counts one worker as passed; the one that brings the count to zero runs
    // the function on its own thread.
    void notify();

    std::atomic<int32_t> count;
    std::function<void()> function;
};

// The job through which a worker passes every waiter queued for one barrier.
class BarrierPassTask : public AsyncTask {
public:
    explicit BarrierPassTask(std::vector<std::shared_ptr<BarrierWaiter>> waiters);
    std::optional<float> getRelativeDeadline(const PriorityContext& context) override;
    void execute() override;

private:
    std::vector<std::shared_ptr<BarrierWaiter>> waiters;
};

constexpr int bucketCount = 32;
constexpr int maxPriorityStreak = 4;

// The deadline bucket of a relative deadline: 32 × deadline, truncated, at most 31.
int bucketForDeadline(float relativeDeadline);

class Worker {
public:
    using TaskPtr = std::unique_ptr<AsyncTask>;
    // 32 deadline buckets, bucket 0 most urgent, each in arrival order. The
    // mask has bit i set while bucket i holds a job, so a pick finds the
    // first non-empty bucket without visiting the empty ones.
    struct Buckets {
        std::array<std::deque<TaskPtr>, bucketCount> queues;
        uint32_t occupied = 0;

        void push(int bucket, TaskPtr task) {
            queues[bucket].push_back(std::move(task));
            occupied |= 1u << bucket;
        }
    };

    // poolPending is the pool-wide pending count this worker keeps up to date.
    // The thread is started separately (start), so a worker can be driven by hand.
    explicit Worker(std::atomic<int32_t>& poolPending);
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Starts the worker's thread, also after a stop; a detached thread runs until the process ends.
    void start(bool detach);
    // Lets a joinable thread finish what is queued, then joins it.
    void stop();

    void dispatch(TaskPtr task);
    // Queues the waiter, or counts this worker as passed at once when it is
    // idle and not forced. Returns whether the waiter was queued.
    bool dispatchBarrierWaiter(AsyncBarrier barrier, std::shared_ptr<BarrierWaiter> waiter, bool force);
    void setPriorityContext(std::shared_ptr<const AsyncTask::PriorityContext> context, bool reshuffle);

    int32_t getPendingCount() const { return pendingCount.load(); }
    // Runs the next job on the calling thread if one is ready; false when none
    // is. For a worker whose thread is not started.
    bool runNext();

private:
    void helperLoop();
    // Under the lock: the next job by the streak rule, or nothing.
    TaskPtr getNextTask();
    TaskPtr tryPopNext(Buckets& buckets);
    TaskPtr tryPassBarrier(AsyncBarrier barrier);
    void reshuffleQueues(Buckets& buckets);
    void doReshuffle();
    void runTask(TaskPtr task);
    // Before sleeping, watch for new work a short while: a dispatcher that
    // finds the worker awake need not wake it. True when something was posted.
    bool spinUntilPosted(uint32_t seen);

    std::atomic<int32_t>& poolPending;

    std::mutex lock;
    std::condition_variable wakeUp;
    std::deque<TaskPtr> fifo;
    Buckets primaryBuckets;
    Buckets secondaryBuckets;
    int32_t priorityStreak = 0;
    std::atomic<int32_t> pendingCount{0};
    std::array<std::vector<std::shared_ptr<BarrierWaiter>>, 2> barrierWaiters;
    bool reshuffleRequested = false;
    std::shared_ptr<const AsyncTask::PriorityContext> priorityContext;

    // Counts every job and waiter queued, for the idle spin.
    std::atomic<uint32_t> postCount{0};
    // Waiting on wakeUp; under the lock.
    bool sleeping = false;
    bool stopping = false;
    std::thread thread;
};

} // namespace async
