#include "core/ParallelRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "support/TestUtil.h"

namespace {

// The threads that took part in running slow parts on four.
size_t threadsTakingPartInSlowParts() {
    std::mutex mutex;
    std::set<std::thread::id> seen;
    ParallelRunner::shared().run(64, 4, [&](size_t) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::lock_guard guard(mutex);
        seen.insert(std::this_thread::get_id());
    });
    return seen.size();
}

TEST(ParallelRunner, EveryIndexRunsOnceWhateverTheThreads) {
    for (unsigned threads : {0u, 1u, 2u, 8u, 100u}) {
        for (size_t count : {size_t(0), size_t(1), size_t(3), size_t(1000)}) {
            std::vector<std::atomic<int>> runs(count);
            ParallelRunner::shared().run(count, threads, [&](size_t i) { runs[i].fetch_add(1); });
            for (size_t i = 0; i < count; ++i) ASSERT_EQ(runs[i].load(), 1) << threads << " " << count << " " << i;
        }
    }
}

TEST(ParallelRunner, HelpersTakePartAndCallersAtOnceEachFinish) {
    // Slow parts spread over several threads.
    EXPECT_GT(threadsTakingPartInSlowParts(), 1u);

    // Callers on several threads at once: one has the helpers, the others
    // work alone; every one sees all of its own parts done when run returns.
    std::atomic<int> failures{0};
    std::vector<std::thread> callers;
    for (int c = 0; c < 6; ++c)
        callers.emplace_back([&] {
            for (int round = 0; round < 50; ++round) {
                std::vector<int> done(200, 0);
                ParallelRunner::shared().run(done.size(), 8, [&](size_t i) { done[i] = 1; });
                for (int d : done) failures += d != 1;
            }
        });
    for (auto& caller : callers) caller.join();
    EXPECT_EQ(failures.load(), 0);
}

// Stopped helpers leave the process, and the next run starts them again.
TEST(ParallelRunner, StoppedHelpersEndAndStartAgainWhenWanted) {
    // A joined thread can stay listed a moment while the system ends it: the count is read until it
    // shows what is expected, for a few seconds at most.
    auto settlesAt = [](size_t expected) {
        size_t count = testutil::threadCount();
        for (int tries = 0; tries < 500 && count != expected; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            count = testutil::threadCount();
        }
        return count;
    };
    ParallelRunner::shared().stopHelpers(); // those of earlier tests
    // The fewest seen over a moment, once the callers of earlier tests have surely gone.
    size_t alone = testutil::threadCount();
    for (int k = 0; k < 10; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        alone = std::min(alone, testutil::threadCount());
    }
    ParallelRunner::shared().run(16, 4, [](size_t) {});
    EXPECT_EQ(settlesAt(alone + 3), alone + 3);
    ParallelRunner::shared().stopHelpers();
    EXPECT_EQ(settlesAt(alone), alone);
    ParallelRunner::shared().stopHelpers(); // none left: nothing to do
    EXPECT_GT(threadsTakingPartInSlowParts(), 1u);
    EXPECT_EQ(settlesAt(alone + 3), alone + 3);
}

} // namespace
