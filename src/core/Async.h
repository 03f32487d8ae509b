#pragma once
// The worker pool that runs background jobs: a fixed set of workers, each
// with its own queues, fed in strict round robin, and barriers that wait
// until every worker has passed a point in its queue.
#include <functional>
#include <memory>
#include <utility>

#include "core/AsyncTask.h"

// Starts the worker pool, sized by the numAsyncThreads setting. Called once,
// after the settings are loaded and before any job is dispatched.
void initAsync();

// Lets the workers finish what is queued and joins their threads; the pool keeps its state, and jobs
// dispatched meanwhile wait. resumeAsync starts the threads again. For a test that forks the process,
// which is sound only while no other thread runs. Does nothing without a pool.
void pauseAsync();
void resumeAsync();

// Hands one job to the pool, which owns it from then on. Any thread.
void dispatchTaskPriv(std::unique_ptr<AsyncTask> task);

template <typename T, typename... Args>
void dispatchTask(Args&&... args) {
    dispatchTaskPriv(std::make_unique<T>(std::forward<Args>(args)...));
}

// Jobs dispatched and not yet finished or dropped, barrier passes included.
int getPendingTasks();

// Installs the context in every worker; with reshuffle, every worker re-sorts
// its deadline buckets before it next picks a job.
void setPriorityContext(std::shared_ptr<const AsyncTask::PriorityContext> context, bool reshuffle);

// Runs the function on a worker thread once every worker has passed the
// barrier; returns at once.
void afterAsyncBarrier(AsyncBarrier barrier, std::function<void()> function);
// Blocks until every worker has passed the barrier. Never from a pool job.
void awaitAsyncBarrier(AsyncBarrier barrier);
