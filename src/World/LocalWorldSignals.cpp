#include "World/LocalWorld.h"

#include <optional>

#include "World/Chunk.h"
#include "World/ChunkHandle.h"
#include "blocks/Block.h"
#include "core/Log.h"

// Signals ---------------------------------------------------------------------------

size_t LocalWorld::PendingKeyHash::operator()(const PendingKey& k) const {
    uint64_t h = k.tick * 0x9E3779B97F4A7C15ull;
    for (uint32_t v : {static_cast<uint32_t>(static_cast<int>(k.signal.x)), static_cast<uint32_t>(static_cast<int>(k.signal.y)),
                       static_cast<uint32_t>(static_cast<int>(k.signal.z)), k.signal.key})
        h = (h ^ v) * 0x100000001B3ull;
    return static_cast<size_t>(h ^ (h >> 29));
}

void LocalWorld::indexPendingSignals() {
    pendingIndex.clear();
    pendingCells.clear();
    for (const auto& [tick, due] : pendingSignals)
        for (const ScheduledSignal& signal : due) {
            pendingIndex.insert({tick, signal});
            countPending(signal);
        }
}

void LocalWorld::uncountPending(const ScheduledSignal& signal) {
    auto found = pendingCells.find(glm::ivec3(signal.x, signal.y, signal.z));
    if (--found->second == 0) pendingCells.erase(found);
}

void LocalWorld::sendSignal(const Position& position, uint32_t key, int ticks) {
    if (ticks < 1 || ticks > maxSignalDelay) crash(formatString("sendSignal() called with $+ ticks", ticks));
    ScheduledSignal signal{position.x, position.y, position.z, key};
    uint64_t tick = worldTime + static_cast<uint64_t>(ticks);
    if (!pendingIndex.insert({tick, signal}).second) return;
    pendingSignals[tick].push_back(signal);
    countPending(signal);
}

void LocalWorld::cancelSignals(const Position& position) {
    auto cell = pendingCells.find(glm::ivec3(position.x, position.y, position.z));
    if (cell == pendingCells.end()) return;
    // The latest ticks first, each list from its end: a cell's signals were
    // most likely sent lately, and the walk ends with the cell's last one.
    // Those due now stay, and keep the walk going to the end.
    uint32_t left = cell->second;
    auto it = pendingSignals.end();
    while (left > 0 && it != pendingSignals.begin()) {
        --it;
        if (it->first == worldTime) continue;
        std::vector<ScheduledSignal>& due = it->second;
        for (size_t k = due.size(); k-- > 0 && left > 0;) {
            ScheduledSignal s = due[k];
            if (s.x != position.x || s.y != position.y || s.z != position.z) continue;
            pendingIndex.erase({it->first, s});
            uncountPending(s);
            due.erase(due.begin() + static_cast<std::ptrdiff_t>(k));
            --left;
        }
        // The next tick's list comes back out of erase; the loop steps back
        // from it.
        if (due.empty()) it = pendingSignals.erase(it);
    }
}

void LocalWorld::dispatchSignals() {
    auto found = pendingSignals.find(worldTime);
    if (found == pendingSignals.end()) return;
    // Handlers schedule at least one step ahead and never cancel this
    // tick's signals, so this vector stays as it is while it is walked.
    const std::vector<ScheduledSignal>& due = found->second;
    for (size_t k = 0; k < due.size(); ++k) {
        ScheduledSignal signal = due[k];
        Position position(signal.x, signal.y, signal.z);
        Position corner(signal.x & ~15, signal.y & ~15, signal.z & ~15);
        // A ready chunk is read in place, as setBlockAt writes it.
        Chunk* chunk = findReadyChunkAt(corner);
        std::optional<ChunkHandle> handle;
        if (!chunk) {
            handle.emplace(requestChunk(corner));
            if ((*handle)->isReady()) chunk = &**handle;
        }
        if (!chunk) {
            // Waits a step at a time for its chunk.
            pendingSignals[worldTime + 1].push_back(signal);
            pendingIndex.insert({worldTime + 1, signal});
            countPending(signal);
            continue;
        }
        int id = chunk->getBlockAndMeta({signal.x & 15, signal.y & 15, signal.z & 15}).first;
        getBlockById(id).onSignal(*this, position, signal.key);
    }
    for (const ScheduledSignal& signal : found->second) {
        pendingIndex.erase({worldTime, signal});
        uncountPending(signal);
    }
    pendingSignals.erase(found);
}
