// The send queue's blocks: frames, raw bytes and payloads compressed late
// (whose bytes wait in the blocks too) come out in order whatever the block boundaries and write sizes, spliced
// queues keep their order without copying large remainders, and written
// blocks go back to the pool and fill again, or wait in a reserve that
// other pools take from.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>

#include "core/Compression.h"
#include "net/Frame.h"
#include "net/SendQueue.h"

namespace send_queue_test {

using Bytes = std::vector<uint8_t>;
using Type = Protocol::MessageType;

// One thing to append: a frame of `size` payload bytes (split in two parts
// at `split`), raw bytes, or a payload the queue compresses when written.
struct Item {
    enum Kind { Frame, Raw, Deferred } kind;
    size_t size;
    size_t split = 0;
};

// Distinct bytes for the item at `index`; compressible when `packed`.
Bytes itemBytes(size_t index, size_t size, bool packed) {
    Bytes bytes(size);
    std::mt19937 random(static_cast<uint32_t>(index));
    for (size_t i = 0; i < size; ++i) bytes[i] = packed ? uint8_t(index + i / 50) : uint8_t(random());
    return bytes;
}

// Appends the items to the queue and to the bytes expected on the wire.
void appendItems(SendQueue& queue, const std::vector<Item>& items, Bytes& expected, size_t firstIndex = 0) {
    for (size_t k = 0; k < items.size(); ++k) {
        const Item& item = items[k];
        const size_t index = firstIndex + k;
        Bytes bytes = itemBytes(index, item.size, item.kind == Item::Deferred && index % 2 == 0);
        switch (item.kind) {
        case Item::Frame:
            queue.appendFrame(uint8_t(index & 0x7F), bytes.data(), item.split, bytes.data() + item.split,
                              item.size - item.split);
            Frame::append(expected, uint8_t(index & 0x7F), bytes.data(), uint16_t(item.size));
            break;
        case Item::Raw:
            queue.append(bytes.data(), bytes.size());
            expected.insert(expected.end(), bytes.begin(), bytes.end());
            break;
        case Item::Deferred: {
            queue.appendDeferred(Type::Chat, Bytes(bytes));
            uint8_t typeByte;
            Frame::prepare(Type::Chat, bytes, typeByte);
            Frame::append(expected, typeByte, bytes.data(), uint16_t(bytes.size()));
            break;
        }
        }
    }
}

// Everything the queue writes, in calls of about `batch` bytes.
Bytes drainAll(SendQueue& queue, size_t batch, size_t* calls = nullptr) {
    Bytes out;
    EXPECT_TRUE(queue.drain(
        [&](const SocketPiece* pieces, size_t count) {
            if (calls) ++*calls;
            for (size_t i = 0; i < count; ++i) {
                const auto* data = static_cast<const uint8_t*>(pieces[i].data);
                out.insert(out.end(), data, data + pieces[i].size);
            }
            return true;
        },
        batch));
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(queue.blockCount(), 0u);
    return out;
}

// Frames and bytes laid on 16-byte blocks: each case's bytes come out whole
// and in order through writes of any size, in as many blocks as they fill.
TEST(SendQueueTest, BytesComeOutInOrderWhateverTheBlockBoundaries) {
    constexpr size_t block = 16;
    struct Case {
        const char* name;
        std::vector<Item> items;
        size_t blocks;
    } cases[] = {
        {"a frame across a block boundary", {{Item::Frame, 10, 4}, {Item::Frame, 10, 6}}, 2},
        {"a block exactly full, then a new one", {{Item::Frame, 13, 13}, {Item::Frame, 1, 0}}, 2},
        {"raw bytes filling blocks exactly", {{Item::Raw, 32}, {Item::Raw, 16}}, 3},
        {"a frame longer than several blocks", {{Item::Raw, 5}, {Item::Frame, 60, 30}}, 5},
        {"an empty frame at the block's end", {{Item::Raw, 13}, {Item::Frame, 0, 0}, {Item::Raw, 1}}, 2},
        {"payloads to compress at a block's end, inside one and last",
         {{Item::Frame, 13, 2}, {Item::Deferred, 300}, {Item::Raw, 7}, {Item::Deferred, 400}, {Item::Raw, 20},
          {Item::Deferred, 257}},
         63},
        {"payloads to compress only", {{Item::Deferred, 500}, {Item::Deferred, 600}}, 69},
    };
    for (const Case& c : cases) {
        for (size_t batch : {size_t(1), size_t(7), size_t(16), size_t(1) << 20}) {
            SendQueue::Pool pool(block, 128);
            SendQueue queue(pool);
            Bytes expected;
            appendItems(queue, c.items, expected);
            EXPECT_EQ(queue.blockCount(), c.blocks) << c.name;
            size_t deferred = 0;
            for (const Item& item : c.items)
                if (item.kind == Item::Deferred) deferred += item.size + Protocol::frameHeaderSize;
            size_t rawSize = 0;
            for (const Item& item : c.items)
                if (item.kind != Item::Deferred)
                    rawSize += item.size + (item.kind == Item::Frame ? Protocol::frameHeaderSize : 0);
            EXPECT_EQ(queue.size(), rawSize + deferred) << c.name;
            EXPECT_EQ(drainAll(queue, batch), expected) << c.name << ", writes of " << batch;
            EXPECT_EQ(pool.spareCount(), c.blocks) << c.name;
        }
    }
}

// Payloads to compress lie in the blocks with the frames around them: at a
// block's start and end, across several, empty, too short to compress, or
// not smaller compressed (random bytes, copied out whole when they cross a
// block). Each comes out framed as on its own through writes of odd sizes,
// counted before as framed uncompressed, and every block goes back.
TEST(SendQueueTest, PayloadsToCompressComeOutWholeFromTheBlocks) {
    struct Case {
        const char* name;
        std::vector<Item> items;
    } cases[] = {
        {"a payload filling blocks exactly, then a frame", {{Item::Raw, 13}, {Item::Deferred, 2 * 64 + 3 + 48}, {Item::Frame, 5, 2}}},
        {"a payload starting a block after a frame filling one", {{Item::Frame, 61, 30}, {Item::Deferred, 300}, {Item::Raw, 1}}},
        {"payloads that do not shrink across blocks, mixed with frames",
         {{Item::Frame, 7, 3}, {Item::Deferred, 301}, {Item::Frame, 40, 0}, {Item::Deferred, 511}, {Item::Raw, 9},
          {Item::Deferred, 777}, {Item::Deferred, 1001}}},
        {"an empty payload and ones too short to compress",
         {{Item::Raw, 5}, {Item::Deferred, 0}, {Item::Deferred, 256}, {Item::Frame, 3, 1}, {Item::Deferred, 100},
          {Item::Deferred, 257}}},
        {"payloads back to back",
         {{Item::Deferred, 1000}, {Item::Deferred, 1001}, {Item::Deferred, 1002}, {Item::Deferred, 1003}}},
    };
    for (const Case& c : cases) {
        size_t framed = 0;
        for (const Item& item : c.items) framed += item.size + (item.kind == Item::Raw ? 0 : Protocol::frameHeaderSize);
        for (size_t block : {size_t(1), size_t(16), size_t(64), SendQueue::defaultBlockSize}) {
            for (size_t batch : {size_t(1), size_t(7), size_t(300), size_t(1) << 20}) {
                SendQueue::Pool pool(block, 1 << 12);
                SendQueue queue(pool, block == 64 ? SendQueue::Lines::ClaimedAhead : SendQueue::Lines::AsWritten);
                Bytes expected;
                appendItems(queue, c.items, expected);
                EXPECT_EQ(queue.size(), framed) << c.name << ", blocks of " << block;
                const size_t blocks = queue.blockCount();
                EXPECT_EQ(drainAll(queue, batch), expected)
                    << c.name << ", blocks of " << block << ", writes of " << batch;
                EXPECT_EQ(pool.spareCount(), blocks) << c.name;
            }
        }
    }
}

// Payloads that fill a write's room for compressed bytes (largest ones that
// do not shrink, and ones that do) end the write early: the next one goes
// on from where it stopped, and what an earlier write handed over is intact.
TEST(SendQueueTest, PayloadsBeyondOneWritesRoomGoOutInSeveral) {
    // Payloads at even places compress, at odd ones not.
    std::vector<Item> items;
    for (size_t i = 0; i < 8; ++i) {
        items.push_back({Item::Deferred, Protocol::maxPayloadLength - i});
        items.push_back({Item::Deferred, Protocol::maxPayloadLength - 2 * i});
        items.push_back({Item::Frame, 10, 5});
    }
    SendQueue::Pool pool(SendQueue::defaultBlockSize, 64);
    SendQueue queue(pool);
    Bytes expected;
    appendItems(queue, items, expected);
    size_t calls = 0;
    EXPECT_EQ(drainAll(queue, 1 << 24, &calls), expected);
    // Two payloads that do not shrink never share a write.
    EXPECT_GE(calls, 8u);
}

// A long random mix through blocks of several sizes and writes of several
// sizes, against the same bytes framed one by one.
TEST(SendQueueTest, ARandomMixComesOutAsFramedOneByOne) {
    std::mt19937 random(21);
    std::vector<Item> items;
    for (int i = 0; i < 400; ++i) {
        const int pick = int(random() % 10);
        if (pick < 6) {
            const size_t size = random() % 120;
            items.push_back({Item::Frame, size, size ? random() % size : 0});
        } else if (pick < 8) {
            items.push_back({Item::Raw, 1 + random() % 90});
        } else {
            items.push_back({Item::Deferred, 257 + random() % 3000});
        }
    }
    // With lines claimed ahead of the frames, the largest blocks take several spans.
    for (SendQueue::Lines lines : {SendQueue::Lines::AsWritten, SendQueue::Lines::ClaimedAhead}) {
        for (size_t block : {size_t(1), size_t(5), size_t(64), size_t(4096), SendQueue::defaultBlockSize}) {
            for (size_t batch : {size_t(3), size_t(1000)}) {
                SendQueue::Pool pool(block, 4);
                SendQueue queue(pool, lines);
                Bytes expected;
                appendItems(queue, items, expected);
                EXPECT_EQ(drainAll(queue, batch), expected)
                    << "blocks of " << block << ", writes of " << batch << ", lines claimed "
                    << (lines == SendQueue::Lines::ClaimedAhead);
            }
        }
    }
}

// A corked thread's queue joins another's: in order, with its payloads to
// compress at their places. Blocks change hands (no copy) unless the
// remainder fits the last block's room; an empty queue takes all as it is.
TEST(SendQueueTest, SplicedQueuesKeepTheirOrderAcrossBlocks) {
    constexpr size_t block = 16;
    struct Case {
        const char* name;
        std::vector<Item> front, back;
        // Blocks of the joined queue, and spares in the pool afterwards.
        size_t blocks, spares;
    } cases[] = {
        {"corked bytes spanning blocks move whole",
         {{Item::Frame, 5, 2}},
         {{Item::Frame, 20, 10}, {Item::Deferred, 300}, {Item::Raw, 17}},
         1 + 22,
         0},
        {"a small remainder is copied into the last block", {{Item::Raw, 3}}, {{Item::Frame, 4, 1}, {Item::Raw, 2}}, 1, 1},
        {"into a full last block, blocks move", {{Item::Raw, 16}}, {{Item::Raw, 2}}, 2, 0},
        {"into an empty queue, everything changes hands", {}, {{Item::Raw, 40}, {Item::Deferred, 500}}, 34, 0},
        {"only payloads to compress in front", {{Item::Deferred, 300}}, {{Item::Raw, 20}, {Item::Deferred, 280}}, 38, 0},
        {"an empty queue joined changes nothing", {{Item::Frame, 3, 1}}, {}, 1, 0},
    };
    for (const Case& c : cases) {
        SendQueue::Pool pool(block, 64);
        SendQueue front(pool), back(pool);
        Bytes expected;
        appendItems(front, c.front, expected);
        Bytes backBytes;
        appendItems(back, c.back, backBytes, c.front.size());
        expected.insert(expected.end(), backBytes.begin(), backBytes.end());
        const size_t total = front.size() + back.size();
        front.splice(back);
        EXPECT_TRUE(back.empty()) << c.name;
        EXPECT_EQ(back.blockCount(), 0u) << c.name;
        EXPECT_EQ(front.size(), total) << c.name;
        EXPECT_EQ(front.blockCount(), c.blocks) << c.name;
        EXPECT_EQ(pool.spareCount(), c.spares) << c.name;
        // More appended after the join follows it.
        appendItems(front, {{Item::Frame, 9, 9}}, expected, 100);
        EXPECT_EQ(drainAll(front, 20), expected) << c.name;
    }
}

// Frames as a reader takes them: type and payload, inflated when flagged.
std::vector<std::pair<uint8_t, Bytes>> readFrames(const Bytes& wire) {
    std::vector<std::pair<uint8_t, Bytes>> frames;
    for (size_t at = 0; at + 3 <= wire.size();) {
        const size_t length = wire[at + 1] | size_t(wire[at + 2]) << 8;
        Bytes payload(wire.begin() + static_cast<std::ptrdiff_t>(at + 3),
                      wire.begin() + static_cast<std::ptrdiff_t>(std::min(wire.size(), at + 3 + length)));
        if (wire[at] & 0x80) {
            Bytes inflated;
            EXPECT_TRUE(uncompressBytes(payload, inflated, Protocol::maxPayloadLength)) << frames.size();
            payload = inflated;
        }
        frames.emplace_back(uint8_t(wire[at] & 0x7F), std::move(payload));
        at += 3 + length;
    }
    return frames;
}

// Chunks' shared forms among frames and payloads compressed late, on blocks
// of every size, in one queue or spliced from a corked one, through writes
// of any size: each client's message 2 reads as its own offset bytes and the
// form, in its place; each form is compressed once however many queues
// write it, and counted before as its uncompressed frame.
TEST(SendQueueTest, SharedChunkFormsComeOutInPlaceWithEachQueuesOffsets) {
    std::vector<std::shared_ptr<SharedChunkPayload>> forms;
    for (size_t k = 0; k < 4; ++k) {
        // Compressible, too short to compress, and noise that does not get smaller.
        const size_t size = k == 1 ? 200 : 900 + 700 * k;
        forms.push_back(std::make_shared<SharedChunkPayload>(itemBytes(k, size, k != 3)));
    }
    const uint64_t compressedBefore = SharedChunkPayload::compressionCount();
    int queues = 0;
    for (size_t block : {size_t(1), size_t(7), size_t(64), SendQueue::defaultBlockSize})
        for (bool spliced : {false, true})
            for (size_t batch : {size_t(5), size_t(1) << 20}) {
                ++queues;
                SendQueue::Pool pool(block, 8);
                SendQueue queue(pool), corked(pool);
                std::vector<std::pair<uint8_t, Bytes>> expected;
                size_t size = 0;
                for (size_t i = 0; i < 24; ++i) {
                    SendQueue& into = spliced && i >= 8 ? corked : queue;
                    Bytes bytes = itemBytes(i, 20 + 37 * i, true);
                    if (i % 3 == 0) {
                        into.appendFrame(uint8_t(Type::Chat), bytes.data(), bytes.size(), nullptr, 0);
                    } else if (i % 3 == 1) {
                        into.appendDeferred(Type::Chat, bytes);
                    } else {
                        const SharedChunkPayload& form = *forms[i % forms.size()];
                        const uint8_t offsets[3] = {uint8_t(i), uint8_t(block), uint8_t(batch)};
                        into.appendSharedChunk(forms[i % forms.size()], offsets);
                        bytes.assign(offsets, offsets + 3);
                        const Bytes whole = itemBytes(i % forms.size(), form.payloadSize() - 3, i % forms.size() != 3);
                        bytes.insert(bytes.end(), whole.begin(), whole.end());
                        expected.emplace_back(uint8_t(Type::ChunkData), bytes);
                        size += 3 + bytes.size();
                        continue;
                    }
                    expected.emplace_back(uint8_t(Type::Chat), bytes);
                    size += 3 + bytes.size();
                }
                if (spliced) queue.splice(corked);
                EXPECT_EQ(queue.size(), size) << block;
                EXPECT_EQ(readFrames(drainAll(queue, batch)), expected)
                    << "blocks of " << block << ", spliced " << spliced << ", writes of " << batch;
            }
    // The forms long enough to compress, once each for all the queues.
    EXPECT_EQ(SharedChunkPayload::compressionCount() - compressedBefore, 3u);
    EXPECT_GT(queues, 3);
}

// Written blocks go back to the pool while the rest is still being written,
// fill again without new ones being made, and at most the pool's keep stays
// spare; a failed write empties the queue and gives its blocks back too.
TEST(SendQueueTest, WrittenBlocksGoBackToThePoolAndAreReused) {
    constexpr size_t block = 32;
    SendQueue::Pool pool(block, 4);
    SendQueue queue(pool);
    const Bytes bytes = itemBytes(1, 10 * block, false);
    queue.append(bytes.data(), bytes.size());
    EXPECT_EQ(queue.blockCount(), 10u);
    EXPECT_EQ(pool.madeCount(), 10u);
    std::vector<size_t> sparesSeen;
    Bytes out;
    ASSERT_TRUE(queue.drain(
        [&](const SocketPiece* pieces, size_t count) {
            sparesSeen.push_back(pool.spareCount());
            for (size_t i = 0; i < count; ++i) {
                const auto* data = static_cast<const uint8_t*>(pieces[i].data);
                out.insert(out.end(), data, data + pieces[i].size);
            }
            return true;
        },
        2 * block));
    EXPECT_EQ(out, bytes);
    // Two blocks a write; each write's blocks are back before the next.
    EXPECT_EQ(sparesSeen, (std::vector<size_t>{0, 2, 4, 4, 4}));
    EXPECT_EQ(pool.spareCount(), 4u);

    // Refilled from the spares: three new blocks for seven.
    queue.append(bytes.data(), 7 * block);
    EXPECT_EQ(pool.madeCount(), 13u);
    EXPECT_EQ(pool.spareCount(), 0u);
    EXPECT_EQ(drainAll(queue, 1 << 20), Bytes(bytes.begin(), bytes.begin() + 7 * block));

    queue.append(bytes.data(), 3 * block);
    // The payload to compress waits in blocks too: 16 in all, four of them spares.
    queue.appendDeferred(Type::Chat, itemBytes(2, 400, true));
    EXPECT_EQ(queue.blockCount(), 16u);
    EXPECT_EQ(pool.madeCount(), 25u);
    size_t calls = 0;
    EXPECT_FALSE(queue.drain(
        [&](const SocketPiece*, size_t) {
            ++calls;
            return false;
        },
        block));
    EXPECT_EQ(calls, 1u);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(pool.spareCount(), 4u);
    EXPECT_EQ(pool.madeCount(), 25u);

    pool.trim(1);
    EXPECT_EQ(pool.spareCount(), 1u);
}

// Blocks a pool lets go beyond its keep wait in its reserve, up to the cap,
// and fill another pool before that one makes any, carrying only the new
// bytes; a pool of another block size neither takes from nor gives to it.
TEST(SendQueueTest, BlocksAPoolLetsGoFillAnotherPoolThroughTheReserve) {
    constexpr size_t block = 32;
    SendQueue::Reserve reserve(block, 3);
    const Bytes bytes = itemBytes(3, 6 * block, false);
    {
        SendQueue::Pool first(block, 1, &reserve);
        SendQueue queue(first);
        queue.append(bytes.data(), bytes.size());
        EXPECT_EQ(first.madeCount(), 6u);
        EXPECT_EQ(drainAll(queue, 1 << 20), bytes);
        // One kept, three to the reserve, two freed.
        EXPECT_EQ(first.spareCount(), 1u);
        EXPECT_EQ(reserve.spareCount(), 3u);
    }
    EXPECT_EQ(reserve.spareCount(), 3u);

    SendQueue::Pool second(block, 8, &reserve);
    SendQueue queue(second);
    const Bytes later = itemBytes(4, 5 * block, false);
    // A frame written in place in the first block, then bytes across the rest.
    queue.appendFrame(9, later.data(), 8, later.data() + 8, 10);
    queue.append(later.data() + 18, 5 * block - 21);
    EXPECT_EQ(queue.blockCount(), 5u);
    EXPECT_EQ(second.madeCount(), 2u);
    EXPECT_EQ(reserve.spareCount(), 0u);
    Bytes expected;
    Frame::append(expected, 9, later.data(), 18);
    expected.insert(expected.end(), later.begin() + 18, later.begin() + 5 * block - 3);
    EXPECT_EQ(drainAll(queue, 7), expected);
    second.trim(1);
    EXPECT_EQ(second.spareCount(), 1u);
    EXPECT_EQ(reserve.spareCount(), 3u);

    SendQueue::Pool other(2 * block, 0, &reserve);
    SendQueue otherQueue(other);
    otherQueue.append(bytes.data(), 2 * block);
    EXPECT_EQ(other.madeCount(), 1u);
    EXPECT_EQ(drainAll(otherQueue, 1 << 20), Bytes(bytes.begin(), bytes.begin() + 2 * block));
    EXPECT_EQ(reserve.spareCount(), 3u);
}

// Pools on several threads share one reserve, as connections do: what each
// queue writes is its own bytes (no block is in two queues at once), and the
// reserve never holds more than its cap.
TEST(SendQueueTest, PoolsOnManyThreadsShareOneReserve) {
    constexpr size_t block = 64, cap = 8;
    SendQueue::Reserve reserve(block, cap);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            SendQueue::Pool pool(block, 1, &reserve);
            SendQueue queue(pool);
            for (int round = 0; round < 300; ++round) {
                const Bytes bytes = itemBytes(size_t(t) * 1000 + size_t(round), block * (1 + (round + t) % 5) - 1, false);
                queue.append(bytes.data(), bytes.size());
                if (drainAll(queue, 3 * block) != bytes) ++wrong;
                if (reserve.spareCount() > cap) ++wrong;
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_LE(reserve.spareCount(), cap);
}

} // namespace send_queue_test
