#include "core/AsyncWorker.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <utility>

#include "core/Log.h"

namespace async {

namespace {

// How long an idle worker watches for new work before it sleeps.
constexpr std::chrono::microseconds idleSpin(20);

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// A worker's lock is held only for a few queue operations: spinning on it a
// little is far cheaper than sleeping in the kernel whenever it is taken.
std::unique_lock<std::mutex> acquire(std::mutex& mutex) {
    for (int i = 0; i < 100; ++i) {
        if (mutex.try_lock()) return std::unique_lock<std::mutex>(mutex, std::adopt_lock);
        cpuRelax();
    }
    return std::unique_lock<std::mutex>(mutex);
}

} // namespace

void BarrierWaiter::notify() {
    if (count.fetch_sub(1) == 1) function();
}

BarrierPassTask::BarrierPassTask(std::vector<std::shared_ptr<BarrierWaiter>> waiters)
    : AsyncTask(PriorityClass::Background), waiters(std::move(waiters)) {}

std::optional<float> BarrierPassTask::getRelativeDeadline(const PriorityContext&) {
    return 0.0f;
}

void BarrierPassTask::execute() {
    for (const auto& waiter : waiters) waiter->notify();
}

int bucketForDeadline(float relativeDeadline) {
    float scaled = static_cast<float>(bucketCount) * relativeDeadline;
    // Written so that out-of-range values (never expected) cannot reach the
    // conversion: NaN and negatives go to bucket 0, anything large to the last.
    if (scaled >= static_cast<float>(bucketCount - 1)) return bucketCount - 1;
    if (scaled > 0.0f) return static_cast<int>(static_cast<unsigned>(scaled));
    return 0;
}

Worker::Worker(std::atomic<int32_t>& poolPending)
    : poolPending(poolPending), priorityContext(std::make_shared<const AsyncTask::PriorityContext>()) {}

Worker::~Worker() {
    stop();
}

void Worker::start(bool detach) {
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = false; // a stopped worker may start again
    }
    thread = std::thread([this] { helperLoop(); });
    if (detach) thread.detach();
}

void Worker::stop() {
    if (!thread.joinable()) return;
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = true;
        postCount.fetch_add(1, std::memory_order_relaxed);
    }
    wakeUp.notify_one();
    thread.join();
}

void Worker::dispatch(TaskPtr task) {
    std::unique_lock<std::mutex> guard = acquire(lock);
    std::optional<float> deadline = task->getRelativeDeadline(*priorityContext);
    if (!deadline) {
        poolPending.fetch_sub(1);
        guard.unlock();
        return; // the job is destroyed here, outside the lock
    }
    switch (task->getPriorityClass()) {
    case AsyncTask::PriorityClass::Background: fifo.push_back(std::move(task)); break;
    case AsyncTask::PriorityClass::Primary: primaryBuckets.push(bucketForDeadline(*deadline), std::move(task)); break;
    case AsyncTask::PriorityClass::Secondary: secondaryBuckets.push(bucketForDeadline(*deadline), std::move(task)); break;
    default: crash("Invalid priority class!");
    }
    pendingCount.fetch_add(1);
    bool wake = sleeping;
    guard.unlock();
    // Posted once the lock is free, so a spinning worker does not run into it.
    postCount.fetch_add(1, std::memory_order_release);
    if (wake) wakeUp.notify_one();
}

bool Worker::dispatchBarrierWaiter(AsyncBarrier barrier, std::shared_ptr<BarrierWaiter> waiter, bool force) {
    std::unique_lock<std::mutex> guard(lock);
    if (force || pendingCount.load() != 0) {
        barrierWaiters[static_cast<int>(barrier)].push_back(std::move(waiter));
        bool wake = sleeping;
        guard.unlock();
        postCount.fetch_add(1, std::memory_order_release);
        if (wake) wakeUp.notify_one();
        return true;
    }
    waiter->notify();
    return false;
}

void Worker::setPriorityContext(std::shared_ptr<const AsyncTask::PriorityContext> context, bool reshuffle) {
    std::shared_ptr<const AsyncTask::PriorityContext> previous;
    std::lock_guard<std::mutex> guard(lock);
    previous = std::exchange(priorityContext, std::move(context));
    if (reshuffle) reshuffleRequested = true;
    // previous is released after the lock: the last reference may free a large context
}

Worker::TaskPtr Worker::getNextTask() {
    if (!barrierWaiters[static_cast<int>(AsyncBarrier::NextPick)].empty()) return tryPassBarrier(AsyncBarrier::NextPick);
    if (fifo.empty()) priorityStreak = 0;
    if (priorityStreak < maxPriorityStreak) {
        ++priorityStreak;
        if (TaskPtr task = tryPopNext(primaryBuckets)) return task;
        if (TaskPtr task = tryPopNext(secondaryBuckets)) return task;
        if (!fifo.empty()) {
            TaskPtr task = std::move(fifo.front());
            fifo.pop_front();
            priorityStreak = 0;
            return task;
        }
        return tryPassBarrier(AsyncBarrier::QueuesEmpty);
    }
    TaskPtr task = std::move(fifo.front());
    fifo.pop_front();
    priorityStreak = 0;
    return task;
}

Worker::TaskPtr Worker::tryPopNext(Buckets& buckets) {
    if (buckets.occupied == 0) return nullptr;
    int index = std::countr_zero(buckets.occupied);
    std::deque<TaskPtr>& bucket = buckets.queues[index];
    TaskPtr task = std::move(bucket.front());
    bucket.pop_front();
    if (bucket.empty()) buckets.occupied &= ~(1u << index);
    return task;
}

Worker::TaskPtr Worker::tryPassBarrier(AsyncBarrier barrier) {
    auto& waiters = barrierWaiters[static_cast<int>(barrier)];
    if (waiters.empty()) return nullptr;
    auto task = std::make_unique<BarrierPassTask>(std::move(waiters));
    waiters.clear();
    pendingCount.fetch_add(1);
    poolPending.fetch_add(1);
    return task;
}

void Worker::reshuffleQueues(Buckets& buckets) {
    for (int index = 0; index < bucketCount; ++index) {
        if (buckets.queues[index].empty()) continue;
        // Jobs moved here from earlier buckets are at the back and are visited too.
        std::deque<TaskPtr> visiting;
        visiting.swap(buckets.queues[index]);
        buckets.occupied &= ~(1u << index);
        for (TaskPtr& task : visiting) {
            std::optional<float> deadline = task->getRelativeDeadline(*priorityContext);
            if (!deadline) {
                task.reset();
                pendingCount.fetch_sub(1);
                poolPending.fetch_sub(1);
                continue;
            }
            buckets.push(bucketForDeadline(*deadline), std::move(task));
        }
    }
}

void Worker::doReshuffle() {
    reshuffleQueues(primaryBuckets);
    reshuffleQueues(secondaryBuckets);
}

void Worker::runTask(TaskPtr task) {
    task->execute();
    // Destroyed before it stops counting, so a barrier that sees this worker
    // idle also sees everything the job owned released.
    task.reset();
    poolPending.fetch_sub(1);
    pendingCount.fetch_sub(1);
}

bool Worker::runNext() {
    std::unique_lock<std::mutex> guard(lock);
    if (reshuffleRequested) {
        doReshuffle();
        reshuffleRequested = false;
    }
    TaskPtr task = getNextTask();
    if (!task) return false;
    guard.unlock();
    runTask(std::move(task));
    return true;
}

bool Worker::spinUntilPosted(uint32_t seen) {
    auto deadline = std::chrono::steady_clock::now() + idleSpin;
    for (unsigned i = 1;; ++i) {
        if (postCount.load(std::memory_order_relaxed) != seen) return true;
        // Yielding now and then leaves the core to a dispatcher that shares it.
        if (i % 16 == 0)
            std::this_thread::yield();
        else
            cpuRelax();
        if (i % 64 == 0 && std::chrono::steady_clock::now() >= deadline) return false;
    }
}

void Worker::helperLoop() {
    for (;;) {
        std::unique_lock<std::mutex> guard = acquire(lock);
        if (reshuffleRequested) {
            doReshuffle();
            reshuffleRequested = false;
        }
        TaskPtr task = getNextTask();
        if (!task) {
            if (stopping) return;
            uint32_t seen = postCount.load(std::memory_order_relaxed);
            guard.unlock();
            if (spinUntilPosted(seen)) continue;
            guard.lock();
            task = getNextTask();
            while (!task) {
                if (stopping) return;
                sleeping = true;
                wakeUp.wait(guard);
                sleeping = false;
                task = getNextTask();
            }
        }
        guard.unlock();
        runTask(std::move(task));
    }
}

} // namespace async
