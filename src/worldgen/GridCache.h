#pragma once
// The computed grids of a generator stage by key, shared by the threads that
// generate: at most `capacity` are kept, and when a new one comes the one
// asked for least recently goes. A grid gone stays whole for whoever still
// holds it; the next ask for its key makes a new, empty one, which the stage
// computes again to the same contents. The owner may also drop, now and
// then, the grids nobody asked for since its last such round, so that grids
// the generation no longer needs do not stay for good.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

template <typename Key, typename Grid, typename Hash = std::hash<Key>>
class GridCache {
public:
    explicit GridCache(size_t capacity) : capacity(std::max<size_t>(capacity, 1)) {}
    GridCache(const GridCache&) = delete;
    GridCache& operator=(const GridCache&) = delete;

    // The kept grid of the key, or a new one made with Grid's default
    // constructor.
    std::shared_ptr<Grid> get(const Key& key) {
        const uint64_t use = uses.fetch_add(1, std::memory_order_relaxed) + 1;
        {
            std::shared_lock lock(mutex);
            auto found = entries.find(key);
            if (found != entries.end()) {
                found->second.lastUse.store(use, std::memory_order_relaxed);
                return found->second.grid;
            }
        }
        std::unique_lock lock(mutex);
        auto [found, made] = entries.try_emplace(key);
        found->second.lastUse.store(use, std::memory_order_relaxed);
        if (made) {
            found->second.grid = std::make_shared<Grid>();
            if (entries.size() > capacity) dropLeastRecent(key);
        }
        return found->second.grid;
    }
    // Drops the grids not asked for since the previous call (the first call
    // counts from the cache's start); answers how many went.
    size_t dropUnused() {
        std::unique_lock lock(mutex);
        const uint64_t since = lastRound;
        lastRound = uses.load(std::memory_order_relaxed);
        return std::erase_if(entries, [since](const auto& entry) {
            return entry.second.lastUse.load(std::memory_order_relaxed) <= since;
        });
    }
    size_t size() const {
        std::shared_lock lock(mutex);
        return entries.size();
    }
    size_t getCapacity() const { return capacity; }

private:
    struct Entry {
        std::shared_ptr<Grid> grid;
        std::atomic<uint64_t> lastUse{0};
    };
    // Under the exclusive lock.
    void dropLeastRecent(const Key& keep) {
        auto oldest = entries.end();
        for (auto at = entries.begin(); at != entries.end(); ++at)
            if (!(at->first == keep) &&
                (oldest == entries.end() || at->second.lastUse.load(std::memory_order_relaxed) <
                                                oldest->second.lastUse.load(std::memory_order_relaxed)))
                oldest = at;
        if (oldest != entries.end()) entries.erase(oldest);
    }

    const size_t capacity;
    mutable std::shared_mutex mutex;
    std::unordered_map<Key, Entry, Hash> entries;
    std::atomic<uint64_t> uses{0};
    // The use count at the last dropUnused, under the exclusive lock.
    uint64_t lastRound = 0;
};
