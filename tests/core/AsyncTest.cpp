// The process-wide pool started by initAsync.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>

#include "core/Async.h"
#include "core/Settings.h"
#include "platform/CpuCount.h"
#include "support/TestUtil.h"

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
    // Round robin spreads them over both workers; a process that can use one
    // CPU only gets one.
    const unsigned cpus = platform::usableCpuCount();
    EXPECT_EQ(threads.size(), cpus == 1 ? 1u : 2u);
    EXPECT_EQ(std::count(threads.begin(), threads.end(), std::this_thread::get_id()), 0);

    setPriorityContext(std::make_shared<AsyncTask::PriorityContext>(), true);
    awaitAsyncBarrier(AsyncBarrier::NextPick);
}

// A worker thread the system refuses to start stops the start-up with a
// message saying so, not with an exception nobody catches.
TEST(AsyncInit, AThreadThatCannotStartIsReported) {
    std::string log = testutil::crashLogOf([] {
        // No address space holds a stack this large, so every new thread fails.
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, size_t(1) << 62);
        pthread_setattr_default_np(&attributes);
        settings.numAsyncThreads = 1;
        initAsync();
    });
    EXPECT_NE(log.find("[CRASH] Could not start async thread 1 of 1: "), std::string::npos) << log;
}
