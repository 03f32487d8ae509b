#include "core/ParallelRunner.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

struct ParallelRunner::State {
    std::mutex callers; // held by the one caller that has the helpers
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable finished;
    std::vector<std::thread> helpers; // started so far
    bool stopping = false;            // helpers leave their loop
    // The job on offer; helpers take part while `joinable` is above 0.
    uint64_t job = 0;
    const std::function<void(size_t)>* work = nullptr;
    size_t count = 0;
    std::atomic<size_t> next{0};
    size_t joinable = 0;
    size_t active = 0; // helpers inside the current job

    void helperLoop() {
        uint64_t seen = 0;
        std::unique_lock guard(mutex);
        for (;;) {
            wake.wait(guard, [&] { return job != seen || stopping; });
            if (stopping) return;
            seen = job;
            if (joinable == 0) continue;
            --joinable;
            ++active;
            const std::function<void(size_t)>* task = work;
            size_t total = count;
            guard.unlock();
            for (size_t i; (i = next.fetch_add(1)) < total;) (*task)(i);
            guard.lock();
            if (--active == 0) finished.notify_all();
        }
    }
};

ParallelRunner::ParallelRunner() : state(new State) {}

ParallelRunner& ParallelRunner::shared() {
    static ParallelRunner* runner = new ParallelRunner;
    return *runner;
}

void ParallelRunner::run(size_t count, unsigned threads, const std::function<void(size_t)>& work) {
    size_t wanted = std::min<size_t>(threads, count);
    std::unique_lock caller(state->callers, std::defer_lock);
    if (wanted < 2 || !caller.try_lock()) {
        for (size_t i = 0; i < count; ++i) work(i);
        return;
    }
    {
        std::lock_guard guard(state->mutex);
        while (state->helpers.size() < wanted - 1) {
            try {
                state->helpers.emplace_back([s = state] { s->helperLoop(); });
            } catch (const std::system_error&) {
                break; // fewer helpers do the same work
            }
        }
        state->work = &work;
        state->count = count;
        state->next.store(0);
        state->joinable = wanted - 1;
        ++state->job;
    }
    state->wake.notify_all();
    for (size_t i; (i = state->next.fetch_add(1)) < count;) work(i);
    // Helpers that have not joined by now find nothing left; only those
    // still inside the job are waited for.
    std::unique_lock guard(state->mutex);
    state->joinable = 0;
    state->finished.wait(guard, [&] { return state->active == 0; });
    state->work = nullptr;
}

void ParallelRunner::stopHelpers() {
    std::lock_guard caller(state->callers);
    std::vector<std::thread> leaving;
    {
        std::lock_guard guard(state->mutex);
        state->stopping = true;
        leaving.swap(state->helpers);
    }
    state->wake.notify_all();
    for (std::thread& helper : leaving) helper.join();
    std::lock_guard guard(state->mutex);
    state->stopping = false;
}
