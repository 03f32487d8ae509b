#pragma once
// The bytes a connection has yet to write, in order: frames and raw bytes
// copied into blocks of a fixed size, and payloads still to be compressed
// at their places among them. A queue only grows by taking another block,
// so queued bytes are never moved; written blocks go back to the pool of
// spare blocks its queues share and fill again, so a busy connection writes
// from memory it has used before instead of fresh pages.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "net/Protocol.h"
#include "net/Socket.h"

class SendQueue {
public:
    struct Block;
    // The block size a connection uses.
    static constexpr size_t defaultBlockSize = 64 * 1024;

    // Spare blocks for the queues of one connection (each queue is used by
    // one thread at a time, the pool by any). It keeps at most `keep` of
    // them; blocks given back beyond that are freed.
    class Pool {
    public:
        explicit Pool(size_t blockSize, size_t keep);
        ~Pool();
        Pool(const Pool&) = delete;
        Pool& operator=(const Pool&) = delete;

        size_t getBlockSize() const { return blockSize; }
        // A spare block, or a new one; empty.
        Block* take();
        void give(Block* block);
        // Frees spares until at most `count` are left.
        void trim(size_t count);
        size_t spareCount();
        // Blocks made (not taken from the spares) since the pool was made.
        size_t madeCount();

    private:
        const size_t blockSize;
        const size_t keep;
        std::mutex lock;
        std::vector<Block*> spares;
        size_t made = 0;
    };

    explicit SendQueue(Pool& pool);
    ~SendQueue();
    SendQueue(const SendQueue&) = delete;
    SendQueue& operator=(const SendQueue&) = delete;

    // Appends the bytes as they are.
    void append(const uint8_t* data, size_t size);
    // Appends one frame: the type byte and length header, then the payload
    // in two parts (`rest` may be null when empty). The parts add up to at
    // most 65535 bytes.
    void appendFrame(uint8_t typeByte, const uint8_t* head, size_t headLength, const uint8_t* rest,
                     size_t restLength);
    // Appends a payload that is compressed (when that pays) and framed only
    // when written.
    void appendDeferred(Protocol::MessageType type, std::vector<uint8_t>&& payload);
    // Appends everything `other` holds, which is left empty. Its blocks
    // change hands; only a small remainder that fits this queue's last block
    // is copied.
    void splice(SendQueue& other);
    void swap(SendQueue& other);

    // Bytes queued, payloads to compress counted framed as they are now.
    size_t size() const { return bytes + deferredBytes; }
    bool empty() const { return bytes == 0 && deferred.empty(); }
    size_t blockCount() const { return blocks.size(); }
    // Drops everything; the blocks go back to the pool.
    void clear();

    // Hands everything queued to `write`, in order, in calls of about
    // `batchBytes` bytes each (payloads compressed and framed as they come);
    // each block goes back to the pool once it has been written. False when
    // a write failed: the queue is then emptied.
    using Writer = std::function<bool(const SocketPiece* pieces, size_t count)>;
    bool drain(const Writer& write, size_t batchBytes);

private:
    // A payload to compress and frame at `at`, the count of queued bytes
    // before it.
    struct Deferred {
        size_t at;
        Protocol::MessageType type;
        std::vector<uint8_t> payload;
        uint8_t header[Protocol::frameHeaderSize];
    };

    // Copies into the last block, taking more as they fill.
    void put(const uint8_t* data, size_t size);

    Pool* pool;
    std::vector<Block*> blocks;
    std::vector<Deferred> deferred;
    size_t bytes = 0;
    size_t deferredBytes = 0;
};
