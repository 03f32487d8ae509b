#include "net/SendQueue.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "net/Frame.h"

// A block's fill, followed by its bytes.
struct SendQueue::Block {
    size_t size = 0;
    uint8_t* data() { return reinterpret_cast<uint8_t*>(this + 1); }
};

namespace send_queue_detail {

// The pieces handed to one write at most (a payload to compress takes two).
constexpr size_t maxPieces = 64;
// How far ahead of the last frame a block's bytes are fetched for writing.
constexpr size_t prefetchAhead = 512;

// Asks for the cache line at `at` to be owned for writing (for a write, a
// compiler's own prefetch on plain x86-64 only reads the line).
inline void prefetchForWrite(const uint8_t* at) {
#if defined(__x86_64__)
    asm volatile("prefetchw %0" : : "m"(*at));
#else
    __builtin_prefetch(at, 1);
#endif
}

void freeBlock(SendQueue::Block* block) {
    block->~Block();
    ::operator delete(block);
}

} // namespace send_queue_detail

SendQueue::Pool::Pool(size_t blockSize, size_t keep) : blockSize(blockSize), keep(keep) {}

SendQueue::Pool::~Pool() {
    for (Block* block : spares) send_queue_detail::freeBlock(block);
}

SendQueue::Block* SendQueue::Pool::take() {
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!spares.empty()) {
            Block* block = spares.back();
            spares.pop_back();
            block->size = 0;
            return block;
        }
        ++made;
    }
    return new (::operator new(sizeof(Block) + blockSize)) Block;
}

void SendQueue::Pool::give(Block* block) {
    {
        std::lock_guard<std::mutex> guard(lock);
        if (spares.size() < keep) {
            spares.push_back(block);
            return;
        }
    }
    send_queue_detail::freeBlock(block);
}

void SendQueue::Pool::trim(size_t count) {
    std::vector<Block*> freed;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (spares.size() <= count) return;
        freed.assign(spares.begin() + static_cast<std::ptrdiff_t>(count), spares.end());
        spares.resize(count);
    }
    for (Block* block : freed) send_queue_detail::freeBlock(block);
}

size_t SendQueue::Pool::spareCount() {
    std::lock_guard<std::mutex> guard(lock);
    return spares.size();
}

size_t SendQueue::Pool::madeCount() {
    std::lock_guard<std::mutex> guard(lock);
    return made;
}

SendQueue::SendQueue(Pool& pool) : pool(&pool) {}

SendQueue::~SendQueue() { clear(); }

void SendQueue::clear() {
    for (Block* block : blocks)
        if (block) pool->give(block);
    blocks.clear();
    deferred.clear();
    bytes = 0;
    deferredBytes = 0;
}

void SendQueue::put(const uint8_t* data, size_t size) {
    const size_t capacity = pool->getBlockSize();
    while (size > 0) {
        if (blocks.empty() || blocks.back()->size == capacity) blocks.push_back(pool->take());
        Block* block = blocks.back();
        const size_t count = std::min(size, capacity - block->size);
        std::memcpy(block->data() + block->size, data, count);
        block->size += count;
        bytes += count;
        data += count;
        size -= count;
    }
}

void SendQueue::append(const uint8_t* data, size_t size) { put(data, size); }

void SendQueue::appendFrame(uint8_t typeByte, const uint8_t* head, size_t headLength, const uint8_t* rest,
                            size_t restLength) {
    const size_t length = headLength + restLength;
    const uint8_t header[Protocol::frameHeaderSize] = {typeByte, static_cast<uint8_t>(length),
                                                       static_cast<uint8_t>(length >> 8)};
    const size_t total = Protocol::frameHeaderSize + length;
    if (!blocks.empty() && pool->getBlockSize() - blocks.back()->size >= total) {
        // The common case: the whole frame fits the last block.
        Block* block = blocks.back();
        uint8_t* out = block->data() + block->size;
        std::memcpy(out, header, Protocol::frameHeaderSize);
        if (headLength) std::memcpy(out + Protocol::frameHeaderSize, head, headLength);
        if (restLength) std::memcpy(out + Protocol::frameHeaderSize + headLength, rest, restLength);
        block->size += total;
        bytes += total;
        // A recycled block was last read on the sending thread's core: the
        // lines of the next frames are fetched for writing ahead of them, so
        // that the caller's unlock does not wait on each.
        if (block->size + send_queue_detail::prefetchAhead < pool->getBlockSize())
            send_queue_detail::prefetchForWrite(block->data() + block->size + send_queue_detail::prefetchAhead);
        return;
    }
    put(header, Protocol::frameHeaderSize);
    if (headLength) put(head, headLength);
    if (restLength) put(rest, restLength);
}

void SendQueue::appendDeferred(Protocol::MessageType type, std::vector<uint8_t>&& payload) {
    deferredBytes += Protocol::frameHeaderSize + payload.size();
    deferred.push_back({bytes, type, std::move(payload), {}});
}

void SendQueue::swap(SendQueue& other) {
    std::swap(pool, other.pool);
    blocks.swap(other.blocks);
    deferred.swap(other.deferred);
    std::swap(bytes, other.bytes);
    std::swap(deferredBytes, other.deferredBytes);
}

void SendQueue::splice(SendQueue& other) {
    if (other.empty()) return;
    if (empty()) {
        // Nothing to keep in front: everything changes hands.
        swap(other);
        other.clear();
        return;
    }
    const size_t shift = bytes;
    const size_t room = blocks.empty() ? 0 : pool->getBlockSize() - blocks.back()->size;
    if (other.bytes <= room) {
        for (Block* block : other.blocks) put(block->data(), block->size);
    } else {
        blocks.insert(blocks.end(), other.blocks.begin(), other.blocks.end());
        bytes += other.bytes;
        other.blocks.clear();
    }
    for (Deferred& job : other.deferred) {
        job.at += shift;
        deferred.push_back(std::move(job));
    }
    deferredBytes += other.deferredBytes;
    other.clear();
}

bool SendQueue::drain(const Writer& write, size_t batchBytes) {
    using send_queue_detail::maxPieces;
    SocketPiece pieces[maxPieces];
    // Where the next bytes come from: a block and the offset in it, the
    // count of bytes passed, and the next payload to compress.
    size_t block = 0, offset = 0, position = 0, job = 0;
    // Blocks and payloads before these are written and given back.
    size_t releasedBlocks = 0, releasedJobs = 0;
    bool written = true;
    while (written && (block < blocks.size() || job < deferred.size())) {
        size_t count = 0, batch = 0;
        while (batch < batchBytes && count + 2 <= maxPieces) {
            if (job < deferred.size() && deferred[job].at == position) {
                Deferred& next = deferred[job++];
                uint8_t typeByte;
                Frame::prepare(next.type, next.payload, typeByte);
                const size_t length = next.payload.size();
                next.header[0] = typeByte;
                next.header[1] = static_cast<uint8_t>(length);
                next.header[2] = static_cast<uint8_t>(length >> 8);
                pieces[count++] = {next.header, Protocol::frameHeaderSize};
                if (length) pieces[count++] = {next.payload.data(), length};
                batch += Protocol::frameHeaderSize + length;
                continue;
            }
            if (block == blocks.size()) break;
            Block* current = blocks[block];
            size_t end = current->size;
            if (job < deferred.size()) end = std::min(end, offset + (deferred[job].at - position));
            if (end > offset) {
                pieces[count++] = {current->data() + offset, end - offset};
                batch += end - offset;
                position += end - offset;
                offset = end;
            }
            if (offset == current->size) {
                ++block;
                offset = 0;
            }
        }
        written = write(pieces, count);
        for (; releasedBlocks < block; ++releasedBlocks) {
            pool->give(blocks[releasedBlocks]);
            blocks[releasedBlocks] = nullptr;
        }
        for (; releasedJobs < job; ++releasedJobs) std::vector<uint8_t>().swap(deferred[releasedJobs].payload);
    }
    clear();
    return written;
}
