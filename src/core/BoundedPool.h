#pragma once
// Runs costly work that strangers can ask for on a few threads of its own:
// at most `waiting` more works wait for one, in the order they came, and
// every request past that is refused at once. What the work costs is so
// bounded however many ask, memory included: the threads are the same ones
// each time, so what the allocator keeps for them is kept once.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class BoundedPool {
public:
    // `background`: the threads run at the lowest weight short of idle, so
    // that the work strangers ask for never slows the threads that serve
    // those already in.
    BoundedPool(size_t threads, size_t waiting, bool background = false);
    // Runs what is queued, then joins the threads.
    ~BoundedPool();
    BoundedPool(const BoundedPool&) = delete;
    BoundedPool& operator=(const BoundedPool&) = delete;

    // Runs the work on one of the pool's threads and returns once it has
    // run; false, without running it, when the queue is full.
    bool run(const std::function<void()>& work);

    size_t getRunning() const;
    size_t getWaiting() const;

private:
    struct Job {
        const std::function<void()>* work;
        bool done = false;
    };
    void serve();

    const size_t threadCount;
    const size_t maxWaiting;
    mutable std::mutex lock;
    std::condition_variable queued;
    std::condition_variable finished;
    std::deque<Job*> jobs;
    size_t running = 0;
    bool stopping = false;
    std::vector<std::thread> threads;
};
