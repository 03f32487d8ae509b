#pragma once
// The chunks one client's view still needs, nearest first, sent only as
// fast as that client takes them in: each pass tops its connection's queue
// up to a window, so that a view full of loaded chunks never piles up in the
// server's memory, and a client that reads is never given up for the bytes
// the server chose to send it.
#include <array>
#include <cstddef>
#include <memory>
#include <unordered_set>
#include <vector>

#include <glm/vec3.hpp>

class Chunk;
class Messenger;

class ChunkStream {
public:
    // Distance classes one chunk wide; the last takes every chunk this many
    // less one chunks away or more.
    static constexpr size_t classCount = 32;
    // The bytes a connection may have waiting before no more chunks are
    // queued for it. Its sender thread writes one batch while the next one
    // gathers, so about twice this waits at most, and its socket holds
    // little more (Messenger::maxUnsentSocketBytes).
    static constexpr size_t defaultWindow = 4u << 20;

    // The chunk waits, in the distance class of its lowest corner from
    // `from` (block coordinates); a chunk that waits already keeps its place.
    void add(const std::shared_ptr<Chunk>& chunk, glm::dvec3 from);
    // The chunk no longer waits (it left the view).
    void remove(const Chunk& chunk);
    bool holds(const Chunk& chunk) const { return waiting.count(&chunk) != 0; }
    size_t size() const { return waiting.size(); }
    bool empty() const { return waiting.empty(); }
    // Sends the nearest waiting chunks while the messenger's queued bytes
    // stay under the window; the count sent.
    size_t pump(Messenger& messenger, size_t window = defaultWindow);
    // Entries held, those that no longer wait among them (for tests).
    size_t entryCount() const { return entries; }

    // The distance class of a chunk's lowest corner from a point.
    static size_t distanceClass(const Chunk& chunk, glm::dvec3 from);

private:
    // Drops the entries of chunks that no longer wait once they outnumber
    // the waiting ones, so that a view that keeps changing costs at most
    // what its list holds.
    void compactIfStale();

    // Each class in the order its chunks came; `heads` is where its unsent
    // entries start. An entry whose chunk no longer waits is skipped; the
    // entries hold their chunks, so no other chunk takes their address.
    std::array<std::vector<std::shared_ptr<Chunk>>, classCount> classes;
    std::array<size_t, classCount> heads{};
    std::unordered_set<const Chunk*> waiting;
    size_t entries = 0;
};
