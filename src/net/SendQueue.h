#pragma once
// The bytes a connection has yet to write, in order: frames, raw bytes and
// payloads still to be compressed, copied into blocks of a fixed size. A queue only grows by taking another block,
// so queued bytes are never moved; written blocks go back to the pool of
// spare blocks its queues share and fill again, so a busy connection writes
// from memory it has used before instead of fresh pages.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "net/Protocol.h"
#include "net/SharedChunkPayload.h"
#include "net/Socket.h"

class SendQueue {
public:
    // A block's fill, followed by its bytes.
    struct Block {
        size_t size = 0;
        uint8_t* data() { return reinterpret_cast<uint8_t*>(this + 1); }
    };
    // The block size a connection uses.
    static constexpr size_t defaultBlockSize = 64 * 1024;
    // The last block's lines are claimed (cleared in one bulk store) this
    // many bytes at a time, as the frames reach them.
    static constexpr size_t claimSpan = 16 * 1024;

    // Spare blocks that pools of one block size share: what a pool gives up
    // beyond its own keep waits here, up to a cap, for any pool to take, so
    // that connections that come and go, and the bursts of one, fill memory
    // the process has already touched instead of fresh pages (a page's
    // first touch costs far more than the bytes written to it).
    class Reserve {
    public:
        Reserve(size_t blockSize, size_t cap);
        ~Reserve();
        Reserve(const Reserve&) = delete;
        Reserve& operator=(const Reserve&) = delete;

        size_t getBlockSize() const { return blockSize; }
        // A spare block, or null.
        Block* take();
        // Keeps the block below the cap; otherwise it is freed.
        void give(Block* block);
        size_t spareCount();
        // The reserve of the default block size every connection's pool
        // uses, holding at most `sharedCapBytes`; it lasts the process.
        static Reserve& shared();
        static constexpr size_t sharedCapBytes = 16u << 20;

    private:
        const size_t blockSize;
        const size_t cap;
        std::mutex lock;
        std::vector<Block*> spares;
    };

    // Spare blocks for the queues of one connection (each queue is used by
    // one thread at a time, the pool by any). It keeps at most `keep` of
    // them; blocks given back beyond that go to the reserve, when it has
    // one of the same block size, or are freed. With no spare of its own, a
    // pool takes one from the reserve before it makes a block.
    class Pool {
    public:
        explicit Pool(size_t blockSize, size_t keep, Reserve* reserve = nullptr);
        ~Pool();
        Pool(const Pool&) = delete;
        Pool& operator=(const Pool&) = delete;

        size_t getBlockSize() const { return blockSize; }
        // A spare block, or one from the reserve, or a new one; empty.
        Block* take();
        void give(Block* block);
        // Lets spares go until at most `count` are left.
        void trim(size_t count);
        size_t spareCount();
        // Blocks made (not taken from the spares or the reserve) since the
        // pool was made.
        size_t madeCount();

    private:
        // A block this pool does not keep: to the reserve, or freed.
        void release(Block* block);

        const size_t blockSize;
        const size_t keep;
        Reserve* reserve;
        std::mutex lock;
        std::vector<Block*> spares;
        size_t made = 0;
    };

    // How frames are written into the last block: line by line as they come,
    // or into lines claimed a span at a time ahead of them, for a queue whose
    // writers take a lock after each frame (see claimAhead).
    enum class Lines { AsWritten, ClaimedAhead };

    explicit SendQueue(Pool& pool, Lines lines = Lines::AsWritten);
    ~SendQueue();
    SendQueue(const SendQueue&) = delete;
    SendQueue& operator=(const SendQueue&) = delete;

    // Appends the bytes as they are.
    void append(const uint8_t* data, size_t size);
    // Appends one frame: the type byte and length header, then the payload
    // in two parts (`rest` may be null when empty). The parts add up to at
    // most 65535 bytes.
    void appendFrame(uint8_t typeByte, const uint8_t* head, size_t headLength, const uint8_t* rest,
                     size_t restLength) {
        const size_t length = headLength + restLength;
        if (uint8_t* out = reserve(Protocol::frameHeaderSize + length)) {
            // The common case, written in place: the whole frame fits the last block.
            out[0] = typeByte;
            out[1] = static_cast<uint8_t>(length);
            out[2] = static_cast<uint8_t>(length >> 8);
            out += Protocol::frameHeaderSize;
            // An entity's id, the most common head, is one 8-byte store.
            if (headLength == 8)
                std::memcpy(out, head, 8);
            else if (headLength)
                std::memcpy(out, head, headLength);
            if (restLength) std::memcpy(out + headLength, rest, restLength);
            return;
        }
        appendFrameAcrossBlocks(typeByte, head, headLength, rest, restLength);
    }
    // Appends a payload that is compressed (when that pays) and framed only
    // when written; its bytes wait in the blocks like any others.
    void appendDeferred(Protocol::MessageType type, const uint8_t* payload, size_t size);
    void appendDeferred(Protocol::MessageType type, const std::vector<uint8_t>& payload) {
        appendDeferred(type, payload.data(), payload.size());
    }
    // Appends a chunk's message 2 made from its shared network form, with
    // this client's offset bytes: framed (and compressed, once for every
    // queue that holds it) only when written. Counted as its uncompressed frame.
    void appendSharedChunk(std::shared_ptr<SharedChunkPayload> payload,
                           const uint8_t offsets[SharedChunkPayload::offsetBytes]);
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
    // `batchBytes` bytes each (payloads compressed and framed as they come,
    // into room the queue keeps for the next drain); each block goes back to
    // the pool once it has been written. False when
    // a write failed: the queue is then emptied.
    using Writer = std::function<bool(const SocketPiece* pieces, size_t count)>;
    bool drain(const Writer& write, size_t batchBytes);

    // Chunk payloads compressed in this process so far (for benchmarks).
    static uint64_t chunkCompressionCount();

private:
    // A payload to compress and frame whose `length` bytes lie in the blocks
    // from `at`, the count of queued bytes before it; or, with `shared`, a
    // chunk's offset bytes there, framed with its shared form.
    struct Deferred {
        size_t at;
        size_t length;
        Protocol::MessageType type;
        uint8_t header[Protocol::frameHeaderSize];
        std::shared_ptr<SharedChunkPayload> shared;
    };
    // The compressed payloads of one write go here, and the payloads that
    // travel as they are but lie across blocks.
    static constexpr size_t packedRoom = 128 * 1024;

    // Room for `count` more bytes at the end of the last block, counted as
    // queued at once, for the caller to write before anything else touches
    // the queue; null (nothing changed) when they do not fit there.
    uint8_t* reserve(size_t count) {
        if (blocks.empty()) return nullptr;
        Block* block = blocks.back();
        const size_t at = block->size;
        if (pool->getBlockSize() - at < count) return nullptr;
        block->size = at + count;
        bytes += count;
        if (claiming && block->size > claimed) claimAhead(block, at);
        return block->data() + at;
    }
    // A frame that does not fit the last block: copied across blocks.
    void appendFrameAcrossBlocks(uint8_t typeByte, const uint8_t* head, size_t headLength, const uint8_t* rest,
                                 size_t restLength);
    // A block waiting for reuse, or a fresh one, is far from this core's
    // cache: frame by frame, each of its lines would be fetched on its own
    // while the caller's lock after the frame waits on the stores. A span of
    // the last block from the first unclaimed byte at or after `from` (where
    // the unwritten bytes start) is cleared at once instead, so that this
    // frame and the ones after it write to owned lines.
    void claimAhead(Block* block, size_t from);
    // Copies into the last block, taking more as they fill.
    void put(const uint8_t* data, size_t size);

    Pool* pool;
    // Stays with the queue when its contents are swapped.
    const bool claiming;
    std::vector<Block*> blocks;
    std::vector<Deferred> deferred;
    // Stay with the queue when its contents are swapped, made at the first
    // payload it compresses: room for one write's packed payloads, and a
    // payload that lies across blocks gathered to be compressed.
    std::unique_ptr<uint8_t[]> packed;
    std::unique_ptr<uint8_t[]> gathered;
    // Where the last block's unclaimed lines start (`claimedAll`: none left).
    size_t claimed = 0;
    static constexpr size_t claimedAll = SIZE_MAX / 2;
    size_t bytes = 0;
    // The headers of the payloads to compress.
    size_t deferredBytes = 0;
};
