// The send queue's lock: threads taking it at once each hold it alone, and a
// holder that keeps it a long while lets the others in once it gives it back.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "net/SendLock.h"

namespace send_lock_test {

// Plain counts changed under the lock by several threads come out exact (and
// ThreadSanitizer sees no race); try_lock fails while another holds it.
TEST(SendLockTest, HoldersTakeTurnsAlone) {
    SendLock lock;
    constexpr int threads = 4, rounds = 20000;
    uint64_t count = 0, inside = 0, overlaps = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < rounds; ++i) {
                std::lock_guard<SendLock> guard(lock);
                if (inside++ != 0) ++overlaps;
                ++count;
                --inside;
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    EXPECT_EQ(count, uint64_t(threads) * rounds);
    EXPECT_EQ(overlaps, 0u);

    lock.lock();
    bool taken = true;
    std::thread([&] { taken = lock.try_lock(); }).join();
    EXPECT_FALSE(taken);
    lock.unlock();
    EXPECT_TRUE(lock.try_lock());
    lock.unlock();
}

// Threads that find the lock held for longer than they spin wait until it
// is given back, then each take it in turn.
TEST(SendLockTest, WaitersOutlastALongHold) {
    SendLock lock;
    lock.lock();
    int turns = 0;
    std::vector<std::thread> waiters;
    for (int t = 0; t < 3; ++t) {
        waiters.emplace_back([&] {
            std::lock_guard<SendLock> guard(lock);
            ++turns;
        });
    }
    // Long enough for each waiter to spin, then sleep; nobody got in.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(turns, 0);
    lock.unlock();
    for (std::thread& waiter : waiters) waiter.join();
    std::lock_guard<SendLock> guard(lock);
    EXPECT_EQ(turns, 3);
}

} // namespace send_lock_test
