#pragma once
// Waiting for chunks a world loads in the background.
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "World/Chunk.h"

namespace testutil {

// Waits up to a minute for the chunk to be ready; false when it is not.
inline bool awaitReady(const std::shared_ptr<Chunk>& chunk) {
    auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!chunk->isReady())
        if (std::chrono::steady_clock::now() > until) return false;
        else std::this_thread::yield();
    return true;
}

// Waits up to a minute in all for every chunk to be ready.
inline bool awaitReady(const std::vector<std::shared_ptr<Chunk>>& chunks) {
    auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (const auto& chunk : chunks) {
        while (!chunk->isReady()) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::yield();
        }
    }
    return true;
}

} // namespace testutil
