#pragma once
// A few threads kept for splitting one piece of work into parts that run at
// once (a store commit's compression), so that such work does not start and
// end threads of its own every time. Independent of the worker pool: the
// caller always takes part, so work never waits for a helper to be free.
#include <cstddef>
#include <functional>

class ParallelRunner {
public:
    // The process's runner; its helper threads start on first use and live
    // until stopHelpers or the end of the process.
    static ParallelRunner& shared();

    // Runs work(i) for every i below `count`, on the calling thread and on
    // up to `threads` - 1 helpers, each taking the next index in turn; returns
    // when all are done. While another caller has the helpers, the caller
    // does all of it alone. `work` must not call run.
    void run(size_t count, unsigned threads, const std::function<void(size_t)>& work);

    // Ends the helper threads once no caller has them; the next run that wants helpers starts them
    // again. For a process about to fork: the child gets only the calling thread, and with no helper
    // left none can hold one of the runner's locks at that moment.
    void stopHelpers();

    ParallelRunner(const ParallelRunner&) = delete;
    ParallelRunner& operator=(const ParallelRunner&) = delete;

private:
    struct State;
    ParallelRunner();
    ~ParallelRunner() = delete; // never destroyed: helpers may still wait at exit

    State* state;
};
