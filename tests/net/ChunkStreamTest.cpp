// A client's chunk stream: nearest first, each chunk once, nothing for a
// chunk that left the view, and over a real connection never more waiting
// than its window, however slowly the peer reads, until all has arrived.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "World/Chunk.h"
#include "net/ChunkStream.h"
#include "net/Frame.h"
#include "net/Messenger.h"
#include "net/NetMessages.h"
#include "net/Socket.h"

#include "support/NetFixtures.h"

namespace {

using testutil::NetMessage;
using Type = Protocol::MessageType;

std::shared_ptr<Chunk> chunkAt(int x, int y, int z) { return std::make_shared<Chunk>(nullptr, Chunk::Position{x, y, z}); }

std::vector<Chunk::Position> sentCorners(testutil::RecordingMessenger& client) {
    return testutil::sentChunkCorners(client, client.messenger->getVisibleBox());
}

TEST(ChunkStreamTest, NearestFirstEachOnceAndNoneThatLeft) {
    testutil::RecordingMessenger client;
    client.messenger->setVisibleChunkBox({-512, -512, -512, 512, 512, 512});
    client.take();
    ChunkStream stream;
    const glm::dvec3 from(-8, 0, 0);
    auto far = chunkAt(160, 0, 0), near = chunkAt(16, 0, 0), here = chunkAt(0, 0, 0), gone = chunkAt(32, 0, 0),
         beyond = chunkAt(496, 496, 0);
    for (const auto& chunk : {far, beyond, near, gone, here, near}) stream.add(chunk, from);
    EXPECT_EQ(stream.size(), 5u) << "a chunk added twice waits once";
    stream.remove(*gone);
    EXPECT_FALSE(stream.holds(*gone));
    // Removed and added again: it waits once more, and is sent once.
    stream.remove(*far);
    stream.add(far, from);
    EXPECT_EQ(stream.pump(*client.messenger), 4u);
    EXPECT_EQ(sentCorners(client),
              (std::vector<Chunk::Position>{{0, 0, 0}, {16, 0, 0}, {160, 0, 0}, {496, 496, 0}}));
    EXPECT_TRUE(stream.empty());
    EXPECT_EQ(stream.entryCount(), 0u);
    EXPECT_EQ(stream.pump(*client.messenger), 0u);

    // A chunk purged while it waited, or outside the box, is not sent.
    auto purged = chunkAt(48, 0, 0);
    stream.add(purged, from);
    purged->markPurged();
    stream.add(chunkAt(4096, 0, 0), from);
    EXPECT_EQ(stream.pump(*client.messenger), 0u);
    EXPECT_TRUE(stream.empty());
}

TEST(ChunkStreamTest, DistanceClassesAreOneChunkWideToTheLast) {
    const struct {
        Chunk::Position corner;
        glm::dvec3 from;
        size_t distanceClass;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}, 0},
        {{0, 0, 0}, {15.9, 0, 0}, 0},
        {{0, 0, 0}, {16, 0, 0}, 1},
        {{-16, 0, 0}, {0, 0, 0}, 1},
        {{0, 0, 0}, {0, 0, 30 * 16 + 15}, 30},
        {{0, 0, 0}, {0, 0, 31 * 16}, 31},
        {{0, 0, 0}, {1e9, 0, 0}, 31},
        {{0, 0, 0}, {std::nan(""), 0, 0}, 31},
    };
    for (const auto& c : cases) {
        Chunk chunk(nullptr, c.corner);
        EXPECT_EQ(ChunkStream::distanceClass(chunk, c.from), c.distanceClass) << c.from.x << " " << c.from.z;
    }
}

// A view that keeps changing costs at most what its list holds.
TEST(ChunkStreamTest, ChunksThatComeAndGoDoNotPileUp) {
    ChunkStream stream;
    std::vector<std::shared_ptr<Chunk>> view;
    for (int i = 0; i < 200; ++i) view.push_back(chunkAt(16 * i, 0, 0));
    for (int round = 0; round < 50; ++round) {
        for (const auto& chunk : view) stream.add(chunk, {0, 0, 0});
        for (size_t i = 0; i < view.size(); ++i)
            if (i % 10 != 0) stream.remove(*view[i]);
    }
    EXPECT_EQ(stream.size(), 20u);
    EXPECT_LE(stream.entryCount(), 2 * stream.size() + 64 + view.size());
    for (const auto& chunk : view) stream.remove(*chunk);
    EXPECT_LE(stream.entryCount(), 64u);

    // At most 64 entries of chunks that left are kept once none waits.
    ChunkStream few;
    for (int i = 0; i < 65; ++i) few.add(view[size_t(i)], {0, 0, 0});
    for (int i = 0; i < 64; ++i) few.remove(*view[size_t(i)]);
    EXPECT_EQ(few.entryCount(), 65u);
    few.remove(*view[64]);
    EXPECT_EQ(few.entryCount(), 0u);
}

// A chunk that left and came back has two entries, both for a waiting
// chunk: once the stale entries are dropped, each waiting chunk has one.
TEST(ChunkStreamTest, DroppingStaleEntriesKeepsEachWaitingChunkOnce) {
    ChunkStream stream;
    auto twice = chunkAt(0, 0, 0);
    std::vector<std::shared_ptr<Chunk>> others;
    for (int i = 1; i <= 200; ++i) others.push_back(chunkAt(16 * i, 0, 0));
    stream.add(twice, {0, 0, 0});
    for (const auto& chunk : others) stream.add(chunk, {0, 0, 0});
    stream.remove(*twice);
    // Back, from farther off: a second entry, in another class.
    stream.add(twice, {0, 0, 1000});
    bool dropped = false;
    for (const auto& chunk : others) {
        const size_t before = stream.entryCount();
        stream.remove(*chunk);
        if (stream.entryCount() >= before) continue;
        dropped = true;
        EXPECT_EQ(stream.entryCount(), stream.size()) << "with " << stream.size() << " waiting";
        break;
    }
    EXPECT_TRUE(dropped) << "the stale entries were dropped at some point";
    EXPECT_TRUE(stream.holds(*twice));
}

// Both ends of a loopback connection with small socket buffers.
struct Pair {
    uint64_t client = invalidSocket, server = invalidSocket;
    Pair() {
        std::string error;
        uint64_t listening = openListeningSocket("127.0.0.1", 0, error);
        EXPECT_NE(listening, invalidSocket) << error;
        client = connectSocket("127.0.0.1:" + std::to_string(getSocketLocalPort(listening)), error);
        for (int i = 0; i < 5000 && server == invalidSocket; ++i) {
            server = acceptConnection(listening);
            if (server == invalidSocket) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        closeSocket(listening);
        const int small = 32 * 1024;
        setsockopt(int(server), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        setsockopt(int(client), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    }
    ~Pair() { closeSocket(client); }
};

// Chunks whose cells compress poorly, so that the socket fills.
std::vector<std::shared_ptr<Chunk>> noisyChunks(int count) {
    std::mt19937 random(7);
    std::vector<std::shared_ptr<Chunk>> chunks;
    for (int i = 0; i < count; ++i) {
        auto chunk = chunkAt(16 * (i % 32), 16 * (i / 32), 0);
        for (int c = 0; c < Chunk::cellCount; ++c)
            chunk->setBlockAndMeta({c & 15, (c >> 4) & 15, c >> 8}, int(random() % 100), 0);
        chunks.push_back(chunk);
    }
    return chunks;
}

TEST(ChunkStreamTest, ASlowReaderHoldsAtMostTheWindowAndGetsEverything) {
    Pair pair;
    auto messenger = std::make_shared<Messenger>(pair.server);
    // Far below the chunks' bytes: what the stream sends is what limits it.
    messenger->setMaxPendingBytes(1 << 20);
    messenger->setVisibleChunkBox({0, 0, 0, 512, 512, 16});
    const std::vector<std::shared_ptr<Chunk>> chunks = noisyChunks(600);
    ChunkStream stream;
    for (const auto& chunk : chunks) stream.add(chunk, {0, 0, 0});
    constexpr size_t window = 64 * 1024;
    // The peer reads nothing yet: the stream stops at the window.
    size_t largest = 0;
    for (int step = 0; step < 40; ++step) {
        stream.pump(*messenger, window);
        largest = std::max(largest, messenger->getQueuedBytes());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(messenger->isConnected());
    EXPECT_FALSE(stream.empty()) << "the peer has not read";
    EXPECT_LT(largest, window + 8 * 1024) << "at most a chunk past the window";

    // It reads slowly now: everything arrives, and the connection stays.
    std::atomic<int> received{0};
    std::thread reader([&] {
        Protocol::MessageType type;
        std::vector<uint8_t> payload;
        while (received.load() < int(chunks.size())) {
            if (Frame::read(pair.client, type, payload) != Frame::ReadResult::Ok) return;
            if (type == Type::ChunkData) ++received;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (received.load() < int(chunks.size()) && std::chrono::steady_clock::now() < deadline) {
        stream.pump(*messenger, window);
        EXPECT_LT(messenger->getQueuedBytes(), window + 8 * 1024);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    reader.join();
    EXPECT_EQ(received.load(), int(chunks.size()));
    EXPECT_TRUE(messenger->isConnected());
    messenger->disconnect();
}

} // namespace
