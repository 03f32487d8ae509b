// The process-wide pool started by initAsync.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "core/Async.h"
#include "core/Settings.h"

TEST(AsyncInit, PoolSizedBySettingRunsJobsAndBarriers) {
    settings.numAsyncThreads = 2;
    initAsync();
    EXPECT_EQ(getPendingTasks(), 0);

    std::mutex mutex;
    std::vector<std::thread::id> threads;
    std::atomic<int> ran{0};
    for (int i = 0; i < 100; ++i) {
        dispatchTaskPriv(std::make_unique<GenericAsyncTask>(
            [&] {
                std::lock_guard<std::mutex> guard(mutex);
                threads.push_back(std::this_thread::get_id());
                ran.fetch_add(1);
            },
            0.5f, AsyncTask::PriorityClass::Secondary));
    }
    dispatchTask<GenericAsyncTask>([&] { ran.fetch_add(1); }, 1.0f, AsyncTask::PriorityClass::Background);
    awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
    EXPECT_EQ(ran.load(), 101);
    EXPECT_LE(getPendingTasks(), 1); // the barrier's own pass may still be counted

    std::sort(threads.begin(), threads.end());
    threads.erase(std::unique(threads.begin(), threads.end()), threads.end());
    EXPECT_EQ(threads.size(), 2u); // round robin spreads them over both workers
    EXPECT_EQ(std::count(threads.begin(), threads.end(), std::this_thread::get_id()), 0);

    setPriorityContext(std::make_shared<AsyncTask::PriorityContext>(), true);
    awaitAsyncBarrier(AsyncBarrier::NextPick);
}
