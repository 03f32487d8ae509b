#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "core/CommandQueue.h"

namespace {
struct Owner {
    std::vector<std::string> log;
};
} // namespace

TEST(CommandQueue, ProcessAllRunsOldestFirstIncludingCommandsAddedMeanwhile) {
    CommandQueue<Owner> queue;
    Owner owner;
    queue.processAllCommands(owner);
    EXPECT_TRUE(owner.log.empty());

    queue.add([](Owner& o) { o.log.push_back("a"); });
    queue.add([&queue](Owner& o) {
        o.log.push_back("b");
        queue.add([](Owner& o2) { o2.log.push_back("added by b"); });
    });
    queue.add([](Owner& o) { o.log.push_back("c"); });
    queue.processAllCommands(owner);
    EXPECT_EQ(owner.log, (std::vector<std::string>{"a", "b", "c", "added by b"}));
    EXPECT_FALSE(queue.processNextCommand(owner));
}

TEST(CommandQueue, ProcessNextRunsOnlyTheOldest) {
    CommandQueue<Owner> queue;
    Owner owner;
    EXPECT_FALSE(queue.processNextCommand(owner));
    queue.add([](Owner& o) { o.log.push_back("first"); });
    queue.add([](Owner& o) { o.log.push_back("second"); });
    EXPECT_TRUE(queue.processNextCommand(owner));
    EXPECT_EQ(owner.log, std::vector<std::string>{"first"});
    EXPECT_TRUE(queue.processNextCommand(owner));
    EXPECT_FALSE(queue.processNextCommand(owner));
    EXPECT_EQ(owner.log.size(), 2u);
}

TEST(CommandQueue, DestroyingRunsNothingAndReleasesCommands) {
    auto token = std::make_shared<int>(0);
    bool ran = false;
    {
        CommandQueue<Owner> queue;
        queue.add([token, &ran](Owner&) { ran = true; });
        EXPECT_EQ(token.use_count(), 2);
    }
    EXPECT_FALSE(ran);
    EXPECT_EQ(token.use_count(), 1);
}

TEST(CommandQueue, DiscardAllDropsQueuedCommandsUnrunAndTheQueueGoesOn) {
    auto token = std::make_shared<int>(0);
    CommandQueue<Owner> queue;
    Owner owner;
    EXPECT_EQ(queue.discardAll(), 0u);
    queue.add([token](Owner& o) { o.log.push_back("dropped 1"); });
    queue.add([token](Owner& o) { o.log.push_back("dropped 2"); });
    EXPECT_EQ(token.use_count(), 3);
    EXPECT_EQ(queue.discardAll(), 2u);
    EXPECT_EQ(token.use_count(), 1);
    queue.add([](Owner& o) { o.log.push_back("after"); });
    queue.processAllCommands(owner);
    EXPECT_EQ(owner.log, (std::vector<std::string>{"after"}));
}

TEST(CommandQueue, WaitReturnsAtOnceWhenACommandIsQueued) {
    CommandQueue<int> queue;
    queue.add([](int&) {});
    queue.waitForCommands(); // must not block
    int dummy = 0;
    EXPECT_TRUE(queue.processNextCommand(dummy));
}

TEST(CommandQueue, AddWakesAWaitingConsumer) {
    CommandQueue<int> queue;
    std::promise<void> waiting;
    std::thread consumer([&] {
        int total = 0;
        waiting.set_value();
        queue.waitForCommands();
        queue.processAllCommands(total);
        EXPECT_EQ(total, 5);
    });
    waiting.get_future().wait();
    queue.add([](int& total) { total += 5; });
    consumer.join();
}

TEST(CommandQueue, TerminateWakesEveryWaitingConsumerAndDrainingGoesOn) {
    CommandQueue<int> queue;
    constexpr int consumers = 4;
    std::atomic<int> woken{0};
    std::latch started(consumers + 1);
    std::vector<std::thread> threads;
    for (int i = 0; i < consumers; ++i) {
        threads.emplace_back([&] {
            started.count_down();
            queue.waitForCommands();
            woken.fetch_add(1);
        });
    }
    started.arrive_and_wait();
    EXPECT_TRUE(queue.isActive());
    queue.terminate();
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(woken.load(), consumers);
    EXPECT_FALSE(queue.isActive());

    // Terminated: waiting returns at once on an empty queue; adding and
    // draining still work.
    queue.waitForCommands();
    int value = 0;
    queue.add([](int& v) { v = 7; });
    queue.processAllCommands(value);
    EXPECT_EQ(value, 7);
}

TEST(CommandQueue, ManyProducersOneOwner) {
    CommandQueue<std::vector<int>> queue;
    constexpr int producers = 4;
    constexpr int perProducer = 500;
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p) {
        threads.emplace_back([&queue, p] {
            for (int i = 0; i < perProducer; ++i) queue.add([p, i](std::vector<int>& seen) { seen.push_back(p * perProducer + i); });
        });
    }
    std::vector<int> seen;
    while (static_cast<int>(seen.size()) < producers * perProducer) {
        queue.waitForCommands();
        queue.processAllCommands(seen);
    }
    for (auto& thread : threads) thread.join();
    // Each producer's commands run in the order it added them.
    std::vector<int> last(producers, -1);
    for (int value : seen) {
        int p = value / perProducer;
        EXPECT_GT(value, last[p]);
        last[p] = value;
    }
}
