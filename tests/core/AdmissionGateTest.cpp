#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/AdmissionGate.h"

namespace {

bool waitUntil(const std::function<bool()>& condition) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// However many ask at once, no more than the places hold it at a time, the
// queue takes no more than its size, the rest are refused at once, and the
// waiting enter in the order they came.
TEST(AdmissionGateTest, PlacesAndQueueAreBoundedAndTheWaitingEnterInOrder) {
    AdmissionGate gate(2, 3);
    ASSERT_TRUE(gate.enter());
    ASSERT_TRUE(gate.enter());
    std::mutex lock;
    std::vector<int> order;
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&, i] {
            ASSERT_TRUE(gate.enter());
            {
                std::lock_guard<std::mutex> guard(lock);
                order.push_back(i);
            }
            gate.leave();
        });
        // Each in the queue before the next comes.
        ASSERT_TRUE(waitUntil([&] { return gate.getWaiting() == size_t(i) + 1; }));
    }
    EXPECT_FALSE(gate.enter());
    {
        AdmissionGate::Pass refused(gate);
        EXPECT_FALSE(refused);
    }
    EXPECT_EQ(gate.getRunning(), 2u);
    gate.leave();
    gate.leave();
    for (std::thread& waiter : waiters) waiter.join();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(gate.getRunning(), 0u);
    EXPECT_EQ(gate.getWaiting(), 0u);
}

TEST(AdmissionGateTest, ManyAtOnceNeverExceedThePlaces) {
    AdmissionGate gate(3, 100);
    std::atomic<int> inside{0}, most{0}, refused{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 32; ++i)
        threads.emplace_back([&] {
            AdmissionGate::Pass pass(gate);
            if (!pass) {
                ++refused;
                return;
            }
            int now = ++inside;
            for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            --inside;
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_LE(most.load(), 3);
    EXPECT_EQ(refused.load(), 0);
}

} // namespace
