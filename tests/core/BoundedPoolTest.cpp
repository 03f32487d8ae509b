#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/BoundedPool.h"
#include "support/Deadline.h"

namespace {

bool waitUntil(const std::function<bool()>& condition) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// However many ask at once, no more than the threads run at a time, the
// queue takes no more than its size, the rest are refused at once, and the
// waiting run in the order they came. A pool that made the refused one wait
// would wait here for ever (the gate opens only after it): the watchdog
// ends that in seconds.
TEST(BoundedPoolTest, ThreadsAndQueueAreBoundedAndTheWaitingRunInOrder) {
    testutil::Deadline deadline(std::chrono::seconds(20), "the bounded pool's refusal");
    BoundedPool pool(1, 3);
    std::mutex gate;
    gate.lock();
    std::vector<int> order;
    std::vector<std::thread> askers;
    askers.emplace_back([&] {
        EXPECT_TRUE(pool.run([&] {
            std::lock_guard<std::mutex> held(gate);
            order.push_back(-1);
        }));
    });
    ASSERT_TRUE(waitUntil([&] { return pool.getRunning() == 1; }));
    for (int i = 0; i < 3; ++i) {
        askers.emplace_back([&, i] { EXPECT_TRUE(pool.run([&, i] { order.push_back(i); })); });
        // Each in the queue before the next comes.
        ASSERT_TRUE(waitUntil([&] { return pool.getWaiting() == size_t(i) + 1; }));
    }
    bool ran = false;
    EXPECT_FALSE(pool.run([&] { ran = true; }));
    EXPECT_FALSE(ran);
    gate.unlock();
    for (std::thread& asker : askers) asker.join();
    EXPECT_EQ(order, (std::vector<int>{-1, 0, 1, 2}));
    EXPECT_EQ(pool.getWaiting(), 0u);
    EXPECT_TRUE(pool.run([&] { ran = true; }));
    EXPECT_TRUE(ran);
}

TEST(BoundedPoolTest, ManyAtOnceNeverRunMoreThanTheThreads) {
    testutil::Deadline deadline(std::chrono::seconds(20), "many works on the bounded pool");
    BoundedPool pool(3, 100);
    std::atomic<int> inside{0}, most{0}, refused{0};
    std::vector<std::thread> askers;
    for (int i = 0; i < 32; ++i)
        askers.emplace_back([&] {
            bool admitted = pool.run([&] {
                int now = ++inside;
                for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                --inside;
            });
            if (!admitted) ++refused;
        });
    for (std::thread& asker : askers) asker.join();
    EXPECT_LE(most.load(), 3);
    EXPECT_EQ(refused.load(), 0);
}

// A background pool's work runs at the lowest weight short of idle, an
// ordinary pool's at the weight of the thread that made it.
TEST(BoundedPoolTest, ABackgroundPoolsWorkRunsAtTheLowestWeight) {
    for (bool background : {false, true}) {
        BoundedPool pool(1, 0, background);
        errno = 0;
        const int made = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        int ran = -100;
        ASSERT_TRUE(pool.run([&] { ran = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); }));
        EXPECT_EQ(ran, background ? 19 : made) << (background ? "background" : "ordinary");
    }
}

} // namespace
