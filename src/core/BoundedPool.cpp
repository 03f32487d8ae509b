/*
 * Hands work from blocked callers to a fixed set of threads through one queue. A caller queues a
 * pointer to a job on its own stack and sleeps until a thread marks it done. One mutex guards the
 * queue, the running count and the done flags, but is released while work runs.
 */
#include "core/BoundedPool.h"

#include <algorithm>

#include "platform/Process.h"

// At least one thread is made, since a queued job would otherwise never be served.
BoundedPool::BoundedPool(size_t threads, size_t waiting, bool background)
    : threadCount(std::max<size_t>(threads, 1)), maxWaiting(waiting) {
    for (size_t i = 0; i < threadCount; ++i)
        this->threads.emplace_back([this, background] {
            // Refused, the work runs at normal weight: slower for the others, not wrong.
            if (background) platform::lowerThreadPriority();
            serve();
        });
}

BoundedPool::~BoundedPool() {
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    queued.notify_all();
    for (std::thread& thread : threads) thread.join();
}

bool BoundedPool::run(const std::function<void()>& work) {
    Job job{&work};
    std::unique_lock<std::mutex> guard(lock);
    // Idle threads take what is queued at once: only the rest waits.
    if (jobs.size() >= maxWaiting + (threadCount - running)) return false;
    jobs.push_back(&job);
    queued.notify_one();
    finished.wait(guard, [&] { return job.done; });
    return true;
}

void BoundedPool::serve() {
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        queued.wait(guard, [&] { return stopping || !jobs.empty(); });
        // Reached with an empty queue only when stopping, so queued jobs still run first.
        if (jobs.empty()) return;
        Job* job = jobs.front();
        jobs.pop_front();
        ++running;
        guard.unlock();
        (*job->work)();
        guard.lock();
        --running;
        job->done = true;
        // Callers share this condition, so all wake and check their own job.
        finished.notify_all();
    }
}

size_t BoundedPool::getRunning() const {
    std::lock_guard<std::mutex> guard(lock);
    return running;
}

size_t BoundedPool::getWaiting() const {
    std::lock_guard<std::mutex> guard(lock);
    return jobs.size();
}
