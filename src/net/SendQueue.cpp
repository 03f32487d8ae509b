/*
 * Collects outgoing bytes in fixed-size blocks and hands them to a writer as lists of pieces, so
 * that most bytes are not copied again. Finished frames lie in the blocks as they are; a deferred
 * payload lies there without its header, and an entry notes its position, so that drain can
 * compress and frame it late. Blocks come from a Pool, which falls back on a Reserve and then on
 * the heap. Pool and Reserve lock themselves, but a queue takes no lock of its own, so its callers
 * must keep its use to one thread at a time.
 */
#include "net/SendQueue.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "core/Compression.h"
#include "net/Frame.h"

namespace send_queue_detail {

// The pieces handed to one write at most (a payload to compress takes two).
constexpr size_t maxPieces = 64;

// Counts the ChunkData payloads compressed by drain; shared chunk forms keep their own count.
// Relaxed increments are enough because no other data depends on its order.
std::atomic<uint64_t> chunkCompressions{0};

// Undoes the placement new in Pool::take: block and bytes are one raw allocation, so the
// destructor runs by hand and the memory goes back through operator delete.
void freeBlock(SendQueue::Block* block) {
    block->~Block();
    ::operator delete(block);
}

} // namespace send_queue_detail

// The cap is a number of blocks, not of bytes.
SendQueue::Reserve::Reserve(size_t blockSize, size_t cap) : blockSize(blockSize), cap(cap) {}

SendQueue::Reserve::~Reserve() {
    for (Block* block : spares) send_queue_detail::freeBlock(block);
}

// Gives null when empty instead of allocating. The block still has its old size, which Pool::take
// sets back to 0.
SendQueue::Block* SendQueue::Reserve::take() {
    std::lock_guard<std::mutex> guard(lock);
    if (spares.empty()) return nullptr;
    Block* block = spares.back();
    spares.pop_back();
    return block;
}

void SendQueue::Reserve::give(Block* block) {
    {
        std::lock_guard<std::mutex> guard(lock);
        if (spares.size() < cap) {
            spares.push_back(block);
            return;
        }
    }
    // Reached only when the cap is full, and after the lock is released, so a heap call never
    // holds up other pools.
    send_queue_detail::freeBlock(block);
}

size_t SendQueue::Reserve::spareCount() {
    std::lock_guard<std::mutex> guard(lock);
    return spares.size();
}

SendQueue::Reserve& SendQueue::Reserve::shared() {
    // Never destroyed: pools in objects that outlive the statics still give their blocks back.
    static Reserve* reserve = new Reserve(defaultBlockSize, sharedCapBytes / defaultBlockSize);
    return *reserve;
}

// A reserve with another block size is ignored: put takes the capacity from the pool, so a smaller
// block from elsewhere would be written past its end.
SendQueue::Pool::Pool(size_t blockSize, size_t keep, Reserve* reserve)
    : blockSize(blockSize), keep(keep), reserve(reserve && reserve->getBlockSize() == blockSize ? reserve : nullptr) {}

// Only spares are released here. A queue holds a bare pointer to its pool and gives blocks back
// when it is cleared or destroyed, so the pool must outlive its queues.
SendQueue::Pool::~Pool() {
    for (Block* block : spares) release(block);
}

void SendQueue::Pool::release(Block* block) {
    if (reserve)
        reserve->give(block);
    else
        send_queue_detail::freeBlock(block);
}

// Tries its own spares, then the reserve, then the heap. The pool's lock is dropped before the
// reserve takes its own, so the two are never held together. Reused blocks get size 0, or put
// would append behind old bytes.
SendQueue::Block* SendQueue::Pool::take() {
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!spares.empty()) {
            Block* block = spares.back();
            spares.pop_back();
            block->size = 0;
            return block;
        }
    }
    if (reserve) {
        if (Block* block = reserve->take()) {
            block->size = 0;
            return block;
        }
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        // Counts heap allocations only; a block from the reserve does not raise it, and freeing
        // one does not lower it.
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
    release(block);
}

// Keeps the first count spares and releases the others: with 10 spares, trim(4) releases 6. They
// are moved to a local list under the lock and released after it, as release may lock the reserve
// or call the heap.
void SendQueue::Pool::trim(size_t count) {
    std::vector<Block*> freed;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (spares.size() <= count) return;
        freed.assign(spares.begin() + static_cast<std::ptrdiff_t>(count), spares.end());
        spares.resize(count);
    }
    for (Block* block : freed) release(block);
}

size_t SendQueue::Pool::spareCount() {
    std::lock_guard<std::mutex> guard(lock);
    return spares.size();
}

size_t SendQueue::Pool::madeCount() {
    std::lock_guard<std::mutex> guard(lock);
    return made;
}

SendQueue::SendQueue(Pool& pool, Lines lines) : pool(&pool), claiming(lines == Lines::ClaimedAhead) {}

SendQueue::~SendQueue() { clear(); }

void SendQueue::clear() {
    // Entries are null where drain has already given the block back.
    for (Block* block : blocks)
        if (block) pool->give(block);
    blocks.clear();
    deferred.clear();
    claimed = 0;
    bytes = 0;
    deferredBytes = 0;
}

// Fills the last block before taking another: with 100-byte blocks and 90 bytes used, 30 bytes go
// in as 10 and 20. A new block starts with claimed at 0, since the old value belonged to the block
// before.
void SendQueue::put(const uint8_t* data, size_t size) {
    const size_t capacity = pool->getBlockSize();
    while (size > 0) {
        if (blocks.empty() || blocks.back()->size == capacity) {
            blocks.push_back(pool->take());
            claimed = 0;
        }
        Block* block = blocks.back();
        const size_t count = std::min(size, capacity - block->size);
        std::memcpy(block->data() + block->size, data, count);
        block->size += count;
        bytes += count;
        data += count;
        size -= count;
    }
}

// Zeroes the next claimSpan bytes of the block before data is copied there, skipping what was
// claimed earlier: claimed 300, from 500 and a span of 256 clear 500 to 756. The start must not
// lie below the block's used bytes, or queued data would be wiped. Reaching the capacity stores
// claimedAll instead of an offset.
void SendQueue::claimAhead(Block* block, size_t from) {
    const size_t capacity = pool->getBlockSize();
    const size_t start = std::max(claimed, from);
    const size_t end = std::min(capacity, start + claimSpan);
    if (end > start) std::memset(block->data() + start, 0, end - start);
    claimed = end == capacity ? claimedAll : end;
}

void SendQueue::append(const uint8_t* data, size_t size) {
    // The common case, one copy: the bytes fit the last block.
    if (uint8_t* out = reserve(size)) {
        // An empty payload may come with a null pointer, which memcpy must not get even for zero
        // bytes.
        if (size) std::memcpy(out, data, size);
        return;
    }
    put(data, size);
}

void SendQueue::appendFrameAcrossBlocks(uint8_t typeByte, const uint8_t* head, size_t headLength, const uint8_t* rest,
                                        size_t restLength) {
    // The length goes out as two bytes, low one first: 300 becomes 0x2C, 0x01. Higher bits would
    // be lost, so head and rest together must stay below 65536. The type byte is written as given,
    // with any flag already in it.
    const size_t length = headLength + restLength;
    const uint8_t header[Protocol::frameHeaderSize] = {typeByte, static_cast<uint8_t>(length),
                                                       static_cast<uint8_t>(length >> 8)};
    put(header, Protocol::frameHeaderSize);
    if (headLength) put(head, headLength);
    if (restLength) put(rest, restLength);
}

void SendQueue::appendDeferred(Protocol::MessageType type, const uint8_t* payload, size_t size) {
    // The header is not in the blocks yet, so it is counted apart from bytes.
    deferredBytes += Protocol::frameHeaderSize;
    // Records the position before the payload is copied, while bytes still marks its start. An
    // empty payload leaves just this entry, which drain turns into a lone header.
    deferred.push_back({bytes, size, type, {}, nullptr});
    if (size == 0) return;
    if (uint8_t* out = reserve(size))
        std::memcpy(out, payload, size);
    else
        put(payload, size);
}

void SendQueue::appendSharedChunk(std::shared_ptr<SharedChunkPayload> payload,
                                  const uint8_t offsets[SharedChunkPayload::offsetBytes]) {
    // The offset bytes wait in the blocks; the form is counted as it is
    // framed uncompressed.
    deferredBytes += Protocol::frameHeaderSize + payload->payloadSize() - SharedChunkPayload::offsetBytes;
    // Must come after payloadSize() is read, as the pointer is moved away here, and before the
    // append, so that the position is that of the offset bytes.
    deferred.push_back({bytes, SharedChunkPayload::offsetBytes, Protocol::MessageType::ChunkData, {}, std::move(payload)});
    append(offsets, SharedChunkPayload::offsetBytes);
}

// The pool goes along with the blocks, so they return to where they came from, and claimed stays
// with the last block it describes. The claiming choice is not exchanged.
void SendQueue::swap(SendQueue& other) {
    std::swap(pool, other.pool);
    blocks.swap(other.blocks);
    deferred.swap(other.deferred);
    std::swap(claimed, other.claimed);
    std::swap(bytes, other.bytes);
    std::swap(deferredBytes, other.deferredBytes);
}

// Moves the other queue's content behind this one's and leaves the other empty. With 50 bytes of
// room, 40 bytes are copied into the last block, while 60 make the blocks themselves change hands.
// Those later go back to this queue's pool, so both pools need the same block size. A block in the
// middle may then be partly filled, which is why readers go by its size.
void SendQueue::splice(SendQueue& other) {
    if (other.empty()) return;
    if (empty()) {
        // Nothing to keep in front: everything changes hands.
        swap(other);
        other.clear();
        return;
    }
    // Taken before put raises bytes. With 500 bytes here, a payload at 20 in the other queue ends
    // up at 520.
    const size_t shift = bytes;
    const size_t room = blocks.empty() ? 0 : pool->getBlockSize() - blocks.back()->size;
    if (other.bytes <= room) {
        for (Block* block : other.blocks) put(block->data(), block->size);
    } else {
        blocks.insert(blocks.end(), other.blocks.begin(), other.blocks.end());
        claimed = other.claimed;
        bytes += other.bytes;
        // The blocks belong to this queue now; without this, other.clear() would give them back a
        // second time.
        other.blocks.clear();
    }
    for (Deferred& job : other.deferred) {
        job.at += shift;
        deferred.push_back(std::move(job));
    }
    deferredBytes += other.deferredBytes;
    other.clear();
}

uint64_t SendQueue::chunkCompressionCount() {
    return send_queue_detail::chunkCompressions.load() + SharedChunkPayload::compressionCount();
}

// Each round gathers pieces up to about batchBytes, writes them and gives back the blocks that
// were passed. A false from the writer ends the loop, and the queue is emptied either way, so
// unsent data is dropped.
bool SendQueue::drain(const Writer& write, size_t batchBytes) {
    using send_queue_detail::maxPieces;
    SocketPiece pieces[maxPieces];
    // Where the next bytes come from: a block and the offset in it, the
    // count of bytes passed, and the next payload to compress.
    size_t block = 0, offset = 0, position = 0, job = 0;
    // Blocks before this are written and given back.
    size_t releasedBlocks = 0;
    // Passes `count` bytes of the blocks, copying them to `into` unless null.
    auto pass = [&](size_t count, uint8_t* into) {
        while (count > 0) {
            Block* current = blocks[block];
            const size_t n = std::min(count, current->size - offset);
            if (into) {
                std::memcpy(into, current->data() + offset, n);
                into += n;
            }
            offset += n;
            position += n;
            count -= n;
            if (offset == current->size) {
                ++block;
                offset = 0;
            }
        }
    };
    bool written = true;
    while (written && (block < blocks.size() || job < deferred.size())) {
        size_t count = 0, batch = 0;
        // Bytes of `packed` this write uses.
        size_t used = 0;
        // Two free pieces are enough for a header and a payload. The batch size is checked before
        // a frame is added, so the last frame may go beyond it.
        while (batch < batchBytes && count + 2 <= maxPieces) {
            if (job < deferred.size() && deferred[job].at == position && deferred[job].shared) {
                // A shared chunk form: the lead (or, uncompressed, the
                // offset bytes) and the trail go in `packed`, the body or
                // form is written from where it is shared.
                constexpr size_t room = SharedChunkPayload::leadBytes + SharedChunkPayload::trailBytes;
                // Up to four pieces are needed: header, lead, body and trail. Nothing has been
                // consumed yet, so after the break the next write takes this form.
                if (used + room > packedRoom || count + 4 > maxPieces) break;
                if (!packed) packed = std::make_unique<uint8_t[]>(packedRoom);
                Deferred& next = deferred[job++];
                uint8_t offsets[SharedChunkPayload::offsetBytes];
                // The offset bytes may lie across two blocks, so they are copied out first.
                pass(SharedChunkPayload::offsetBytes, offsets);
                SharedChunkPayload& shared = *next.shared;
                const SharedChunkPayload::Encoded& encoded = shared.encode();
                uint8_t* lead = packed.get() + used;
                uint8_t typeByte = static_cast<uint8_t>(next.type) & 0x7F;
                size_t outLength;
                // Points at the header in the deferred entry, which is filled in below once the
                // length is known and stays in place until clear().
                pieces[count++] = {next.header, Protocol::frameHeaderSize};
                if (encoded.compressed) {
                    typeByte |= Protocol::compressedFlag;
                    outLength = shared.compressedSize();
                    shared.writeLead(offsets, lead);
                    shared.writeTrail(offsets, lead + SharedChunkPayload::leadBytes);
                    pieces[count++] = {lead, SharedChunkPayload::leadBytes};
                    pieces[count++] = {encoded.body.data(), encoded.body.size()};
                    pieces[count++] = {lead + SharedChunkPayload::leadBytes, SharedChunkPayload::trailBytes};
                    used += room;
                } else {
                    outLength = shared.payloadSize();
                    std::memcpy(lead, offsets, SharedChunkPayload::offsetBytes);
                    pieces[count++] = {lead, SharedChunkPayload::offsetBytes};
                    if (!shared.getForm().empty()) pieces[count++] = {shared.getForm().data(), shared.getForm().size()};
                    used += SharedChunkPayload::offsetBytes;
                }
                next.header[0] = typeByte;
                next.header[1] = static_cast<uint8_t>(outLength);
                next.header[2] = static_cast<uint8_t>(outLength >> 8);
                batch += Protocol::frameHeaderSize + outLength;
                continue;
            }
            if (job < deferred.size() && deferred[job].at == position) {
                Deferred& next = deferred[job];
                const size_t length = next.length;
                const bool compress = length > Protocol::compressionThreshold;
                // The length test comes first because an empty payload at the very end has no
                // block left to look at.
                const bool across = length > 0 && blocks[block]->size - offset < length;
                // Space needed in packed: the worst case when compressing, the plain length when
                // the payload crosses blocks, and none when it can be sent from its block.
                const size_t room = compress ? compressedSizeBound(length) : across ? length : 0;
                // Full: this write goes first (it holds at least the payload before).
                if (used + room > packedRoom) break;
                if (room && !packed) packed = std::make_unique<uint8_t[]>(packedRoom);
                ++job;
                const uint8_t* input = nullptr;
                if (across) {
                    if (!gathered) gathered = std::make_unique<uint8_t[]>(Protocol::maxPayloadLength);
                    pass(length, gathered.get());
                    input = gathered.get();
                } else if (length) {
                    // The address is taken before pass moves on to a later offset or block.
                    input = blocks[block]->data() + offset;
                    pass(length, nullptr);
                }
                uint8_t typeByte = static_cast<uint8_t>(next.type) & 0x7F;
                const uint8_t* out = input;
                size_t outLength = length;
                if (compress) {
                    uint8_t* into = packed.get() + used;
                    const size_t size = compressInto({input, length}, into, Frame::compressionLevel);
                    if (next.type == Protocol::MessageType::ChunkData)
                        send_queue_detail::chunkCompressions.fetch_add(1, std::memory_order_relaxed);
                    // Compression must save at least one byte; otherwise the payload goes out as
                    // it was, without the flag.
                    if (size < length) {
                        out = into;
                        outLength = size;
                        typeByte |= Protocol::compressedFlag;
                    }
                }
                if (out == input && across) {
                    // The gathered bytes serve the next payload too: this one keeps a copy.
                    std::memcpy(packed.get() + used, input, length);
                    out = packed.get() + used;
                }
                // Only the bytes really placed in packed count: if 1100 were allowed for and 400
                // came out, used grows by 400.
                if (out != input) used += outLength;
                next.header[0] = typeByte;
                next.header[1] = static_cast<uint8_t>(outLength);
                next.header[2] = static_cast<uint8_t>(outLength >> 8);
                pieces[count++] = {next.header, Protocol::frameHeaderSize};
                if (outLength) pieces[count++] = {out, outLength};
                batch += Protocol::frameHeaderSize + outLength;
                continue;
            }
            if (block == blocks.size()) break;
            Block* current = blocks[block];
            size_t end = current->size;
            // Stops the finished bytes at the next deferred payload: at offset 100 and position
            // 5100, a payload at 5160 sets the end to 160, if the block reaches that far.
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
        // The pieces point into blocks, packed and headers that are reused or given back
        // afterwards, so the writer must be done with them when it returns.
        written = write(pieces, count);
        for (; releasedBlocks < block; ++releasedBlocks) {
            pool->give(blocks[releasedBlocks]);
            // Cleared so that the final clear() does not give the block back twice. A block read
            // only in part stays for the next round.
            blocks[releasedBlocks] = nullptr;
        }
    }
    clear();
    return written;
}
