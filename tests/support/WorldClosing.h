#pragma once
// Closes a local world the way a session ends it and waits (a minute at
// most) until its final commit is done and every chunk has been purged; a
// chunk still held then (by a view, handle or window the test kept) fails
// the test instead of costing it the minute unseen.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "World/LocalWorld.h"
#include "core/Async.h"

namespace testutil {

inline void closeAndPurge(LocalWorld& world) {
    world.beginClosing();
    world.close();
    awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
    auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (world.getNumLoadedChunks() != 0 && std::chrono::steady_clock::now() < until) {
        world.housekeep();
        std::this_thread::yield();
    }
    EXPECT_EQ(world.getNumLoadedChunks(), 0) << "chunks are still held after the world was closed";
}

} // namespace testutil
