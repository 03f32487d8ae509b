// The worker pool beside a plain mutex-and-condition-variable queue shared by
// the same number of threads: one million empty jobs dispatched from one
// thread and waited for, and the latency of a barrier on an idle pool. Both
// carry the same jobs (an owned GenericAsyncTask each), so only the queueing
// differs. The baseline in its best ordinary form: it signals a consumer only
// when one waits, and the waiting producer only when it waits.
//
// Each figure is the median of 5 runs in random interleaved order, with the
// minimum and maximum beside it. CPU time is the whole process's (every
// worker's spinning and waking included); "wall/job" and "cpu/job" are per job
// (per round trip for the latency figures), in nanoseconds.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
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
        bool wake;
        {
            std::lock_guard<std::mutex> guard(mutex);
            jobs.push_back(std::move(job));
            ++outstanding;
            wake = sleeping > 0;
        }
        if (wake) wakeUp.notify_one();
    }
    void waitIdle() {
        std::unique_lock<std::mutex> guard(mutex);
        while (outstanding != 0) {
            waitingForIdle = true;
            idle.wait(guard);
        }
        waitingForIdle = false;
    }

private:
    void run() {
        std::unique_lock<std::mutex> guard(mutex);
        for (;;) {
            while (!stopping && jobs.empty()) {
                ++sleeping;
                wakeUp.wait(guard);
                --sleeping;
            }
            if (jobs.empty()) return;
            std::unique_ptr<AsyncTask> job = std::move(jobs.front());
            jobs.pop_front();
            guard.unlock();
            job->execute();
            job.reset();
            guard.lock();
            if (--outstanding == 0 && waitingForIdle) idle.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable wakeUp;
    std::condition_variable idle;
    std::deque<std::unique_ptr<AsyncTask>> jobs;
    long outstanding = 0;
    int sleeping = 0;
    bool waitingForIdle = false;
    bool stopping = false;
    std::vector<std::thread> threads;
};

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Wall and process CPU time of the timed part of each iteration, per unit of
// work (jobs, or round trips).
class PerUnit {
public:
    void begin() {
        wallStart = wallSeconds();
        cpuStart = processCpuSeconds();
    }
    void end() {
        cpu += processCpuSeconds() - cpuStart;
        wall += wallSeconds() - wallStart;
    }
    void report(benchmark::State& state, double unitsPerIteration) const {
        double units = static_cast<double>(state.iterations()) * unitsPerIteration;
        state.counters["wall/job"] = wall * 1e9 / units;
        state.counters["cpu/job"] = cpu * 1e9 / units;
    }

private:
    double wallStart = 0, cpuStart = 0, wall = 0, cpu = 0;
};

void newJob(std::function<void()> body, auto& sink) {
    sink(std::make_unique<GenericAsyncTask>(std::move(body), 0.0f, AsyncTask::PriorityClass::Background));
}

void PoolMillionJobs(benchmark::State& state) {
    async::AsyncPool pool(static_cast<int>(state.range(0)));
    pool.start(false);
    PerUnit perJob;
    auto dispatch = [&pool](std::unique_ptr<AsyncTask> job) { pool.dispatchTaskPriv(std::move(job)); };
    for (auto _ : state) {
        perJob.begin();
        for (int i = 0; i < jobCount; ++i) newJob([] {}, dispatch);
        pool.awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
        perJob.end();
    }
    state.SetItemsProcessed(state.iterations() * jobCount);
    perJob.report(state, jobCount);
}

void PlainQueueMillionJobs(benchmark::State& state) {
    PlainQueue queue(static_cast<int>(state.range(0)));
    PerUnit perJob;
    auto push = [&queue](std::unique_ptr<AsyncTask> job) { queue.push(std::move(job)); };
    for (auto _ : state) {
        perJob.begin();
        for (int i = 0; i < jobCount; ++i) newJob([] {}, push);
        queue.waitIdle();
        perJob.end();
    }
    state.SetItemsProcessed(state.iterations() * jobCount);
    perJob.report(state, jobCount);
}

void PoolBarrierLatency(benchmark::State& state) {
    async::AsyncPool pool(static_cast<int>(state.range(0)));
    pool.start(false);
    PerUnit perTrip;
    for (auto _ : state) {
        perTrip.begin();
        pool.awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
        perTrip.end();
    }
    perTrip.report(state, 1);
}

// The baseline's equivalent: one job through the queue and back to the caller.
void PlainQueueRoundTrip(benchmark::State& state) {
    PlainQueue queue(static_cast<int>(state.range(0)));
    PerUnit perTrip;
    auto push = [&queue](std::unique_ptr<AsyncTask> job) { queue.push(std::move(job)); };
    for (auto _ : state) {
        perTrip.begin();
        std::promise<void> done;
        newJob([&done] { done.set_value(); }, push);
        done.get_future().wait();
        perTrip.end();
    }
    perTrip.report(state, 1);
}

double minimum(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double maximum(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

void fiveRuns(benchmark::internal::Benchmark* b) {
    b->Arg(2)->Arg(8)->UseRealTime()->MeasureProcessCPUTime()->Repetitions(5)->ReportAggregatesOnly(true);
    b->ComputeStatistics("min", minimum)->ComputeStatistics("max", maximum);
}

} // namespace

BENCHMARK(PoolMillionJobs)->Apply(fiveRuns)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(PlainQueueMillionJobs)->Apply(fiveRuns)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(PoolBarrierLatency)->Apply(fiveRuns)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainQueueRoundTrip)->Apply(fiveRuns)->Unit(benchmark::kMicrosecond);

// Runs interleaved in random order unless the command line says otherwise,
// so that a change of machine load falls on both sides alike.
int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
