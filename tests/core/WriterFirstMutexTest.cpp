#include "core/WriterFirstMutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Polls `condition` for up to 20 seconds, so a broken lock fails instead of
// hanging.
template <typename Condition>
bool eventually(Condition condition) {
    auto end = std::chrono::steady_clock::now() + 20s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(WriterFirstMutex, AWaitingWriterHoldsBackNewReaders) {
    WriterFirstMutex mutex;
    mutex.lock_shared();
    ASSERT_TRUE(mutex.try_lock_shared()); // readers share it while no writer waits
    mutex.unlock_shared();

    std::atomic<bool> written{false};
    std::thread writer([&] {
        std::unique_lock guard(mutex);
        written = true;
    });
    // Once the writer waits, a new reader is turned away although only
    // readers hold the lock; the writer gets it when they are done.
    EXPECT_TRUE(eventually([&] {
        if (!mutex.try_lock_shared()) return true;
        mutex.unlock_shared();
        return false;
    }));
    EXPECT_FALSE(written.load());
    mutex.unlock_shared();
    writer.join();
    EXPECT_TRUE(written.load());
    EXPECT_TRUE(mutex.try_lock_shared());
    mutex.unlock_shared();
}

TEST(WriterFirstMutex, WritersGetThroughAStreamOfReaders) {
    // Readers that overlap one another never leave the lock free; each
    // writer must still get it, and exclusively.
    WriterFirstMutex mutex;
    std::atomic<bool> done{false};
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    int counter = 0;
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!done.load()) {
                std::shared_lock guard(mutex);
                inside.fetch_add(1);
                volatile int seen = counter;
                (void)seen;
                std::this_thread::sleep_for(100us);
                inside.fetch_sub(1);
            }
        });
    for (int i = 0; i < 50; ++i) {
        std::unique_lock guard(mutex);
        if (inside.load() != 0) ++overlaps;
        ++counter;
    }
    done = true;
    for (auto& reader : readers) reader.join();
    EXPECT_EQ(counter, 50);
    EXPECT_EQ(overlaps.load(), 0);
}

} // namespace
