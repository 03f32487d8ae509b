// The worker pool beside a plain mutex-and-condition-variable queue shared by
// the same number of threads: one million empty jobs dispatched from one
// thread and waited for, and the latency of a barrier on an idle pool. Both
// carry the same jobs (an owned GenericAsyncTask each), so only the queueing
// differs.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "core/AsyncPool.h"

namespace {

constexpr int jobCount = 1'000'000;

// The baseline: one queue, one lock, one condition variable for all threads.
class PlainQueue {
public:
    explicit PlainQueue(int threadCount) {
        for (int i = 0; i < threadCount; ++i) threads.emplace_back([this] { run(); });
    }
    ~PlainQueue() {
        {
            std::lock_guard<std::mutex> guard(mutex);
            stopping = true;
        }
        wakeUp.notify_all();
        for (auto& thread : threads) thread.join();
    }
    void push(std::unique_ptr<AsyncTask> job) {
        {
            std::lock_guard<std::mutex> guard(mutex);
            jobs.push_back(std::move(job));
            ++outstanding;
        }
        wakeUp.notify_one();
    }
    void waitIdle() {
        std::unique_lock<std::mutex> guard(mutex);
        idle.wait(guard, [this] { return outstanding == 0; });
    }

private:
    void run() {
        std::unique_lock<std::mutex> guard(mutex);
        for (;;) {
            wakeUp.wait(guard, [this] { return stopping || !jobs.empty(); });
            if (jobs.empty()) return;
            std::unique_ptr<AsyncTask> job = std::move(jobs.front());
            jobs.pop_front();
            guard.unlock();
            job->execute();
            job.reset();
            guard.lock();
            if (--outstanding == 0) idle.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable wakeUp;
    std::condition_variable idle;
    std::deque<std::unique_ptr<AsyncTask>> jobs;
    long outstanding = 0;
    bool stopping = false;
    std::vector<std::thread> threads;
};

void PoolMillionJobs(benchmark::State& state) {
    async::AsyncPool pool(static_cast<int>(state.range(0)));
    pool.start(false);
    for (auto _ : state) {
        for (int i = 0; i < jobCount; ++i)
            pool.dispatchTaskPriv(std::make_unique<GenericAsyncTask>([] {}, 0.0f, AsyncTask::PriorityClass::Background));
        pool.awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
    }
    state.SetItemsProcessed(state.iterations() * jobCount);
}

void PlainQueueMillionJobs(benchmark::State& state) {
    PlainQueue queue(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (int i = 0; i < jobCount; ++i)
            queue.push(std::make_unique<GenericAsyncTask>([] {}, 0.0f, AsyncTask::PriorityClass::Background));
        queue.waitIdle();
    }
    state.SetItemsProcessed(state.iterations() * jobCount);
}

void PoolBarrierLatency(benchmark::State& state) {
    async::AsyncPool pool(static_cast<int>(state.range(0)));
    pool.start(false);
    for (auto _ : state) pool.awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
}

// The baseline's equivalent: one job through the queue and back to the caller.
void PlainQueueRoundTrip(benchmark::State& state) {
    PlainQueue queue(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::promise<void> done;
        queue.push(std::make_unique<GenericAsyncTask>([&done] { done.set_value(); }, 0.0f,
                                                      AsyncTask::PriorityClass::Background));
        done.get_future().wait();
    }
}

} // namespace

BENCHMARK(PoolMillionJobs)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(PlainQueueMillionJobs)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(PoolBarrierLatency)->Arg(2)->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(PlainQueueRoundTrip)->Arg(2)->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
