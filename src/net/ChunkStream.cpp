/*
 * Queues chunks by distance from the viewer and feeds them to a messenger until its queued bytes
 * reach a window. The set of waiting chunks decides what is still wanted; the class lists only
 * give the order and may hold stale entries, which pump skips and compactIfStale sweeps out.
 */
#include "net/ChunkStream.h"

#include <cmath>

#include "World/Chunk.h"
#include "net/Messenger.h"

size_t ChunkStream::distanceClass(const Chunk& chunk, glm::dvec3 from) {
    const Chunk::Position& o = chunk.getPosition();
    const double dx = from.x - int(o.x), dy = from.y - int(o.y), dz = from.z - int(o.z);
    const double chunks = std::floor(std::sqrt(dx * dx + dy * dy + dz * dz) / 16.0);
    // A distance of 40 blocks gives floor(2.5), class 2; from 496 blocks (31 * 16) on it is the
    // last class, 31. The negated test also sends a NaN there, before the cast could meet it.
    return chunks >= double(classCount - 1) || !(chunks >= 0.0) ? classCount - 1 : static_cast<size_t>(chunks);
}

void ChunkStream::add(const std::shared_ptr<Chunk>& chunk, glm::dvec3 from) {
    if (!waiting.insert(chunk.get()).second) return;
    classes[distanceClass(*chunk, from)].push_back(chunk);
    ++entries;
}

void ChunkStream::remove(const Chunk& chunk) {
    // Only the set changes here; the list entry stays behind until a pump or a compaction passes
    // it.
    if (waiting.erase(&chunk)) compactIfStale();
}

void ChunkStream::compactIfStale() {
    // With 10 chunks waiting, 84 entries are left alone and the 85th sets off a rebuild.
    if (entries <= 2 * waiting.size() + 64) return;
    // Each waiting chunk once, where its first live entry stands.
    std::unordered_set<const Chunk*> kept;
    // A chunk removed and added again can have two entries that both look live; this set keeps
    // only the first.
    kept.reserve(waiting.size());
    entries = 0;
    for (size_t c = 0; c < classCount; ++c) {
        std::vector<std::shared_ptr<Chunk>>& list = classes[c];
        std::vector<std::shared_ptr<Chunk>> live;
        for (size_t i = heads[c]; i < list.size(); ++i)
            if (waiting.count(list[i].get()) && kept.insert(list[i].get()).second) live.push_back(std::move(list[i]));
        list.swap(live);
        heads[c] = 0;
        entries += list.size();
    }
}

size_t ChunkStream::pump(Messenger& messenger, size_t window) {
    if (waiting.empty()) return 0;
    // Read once, then advanced by what each send reports. The window is tested before a chunk, so
    // the last one sent may overshoot it.
    size_t queued = messenger.getQueuedBytes();
    size_t sent = 0;
    for (size_t c = 0; c < classCount && queued < window; ++c) {
        std::vector<std::shared_ptr<Chunk>>& list = classes[c];
        size_t& head = heads[c];
        while (head < list.size() && queued < window) {
            std::shared_ptr<Chunk> chunk = std::move(list[head++]);
            --entries;
            // Erasing first makes a later duplicate entry of the same chunk fail this test, so it
            // is not sent twice.
            if (!waiting.erase(chunk.get()) || chunk->isPurged()) continue;
            // A send that reports 0 bytes is not counted, and the chunk no longer waits either
            // way.
            if (const size_t bytes = messenger.sendChunk(*chunk)) {
                queued += bytes;
                ++sent;
            }
        }
        if (head == list.size()) {
            // A whole view's worth of room is not kept once sent.
            if (list.capacity() > 1024)
                std::vector<std::shared_ptr<Chunk>>().swap(list);
            else
                list.clear();
            head = 0;
        }
    }
    return sent;
}
