// Socket functions and the messenger over real loopback connections: address
// syntax, connection errors, exact reads with their time-out, frames as they
// appear on the wire, refusals of payloads a frame cannot carry, and what
// happens when the peer stops reading.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include <zlib.h>

#include "World/Chunk.h"
#include "core/Compression.h"
#include "entities/Player.h"
#include "net/Frame.h"
#include "net/Messenger.h"
#include "net/MessengerWaker.h"
#include "net/SharedChunkPayload.h"
#include "net/Socket.h"
#include "support/CrashCheck.h"
#include "support/LogCapture.h"
#include "support/NetFixtures.h"
#include "support/PlayerFixtures.h"

namespace messenger_test {

using Bytes = std::vector<uint8_t>;
using Type = Protocol::MessageType;

// Both ends of one loopback connection.
struct Pair {
    uint64_t client = invalidSocket;
    uint64_t server = invalidSocket;

    Pair() {
        std::string error;
        uint64_t listening = openListeningSocket("127.0.0.1", 0, error);
        EXPECT_NE(listening, invalidSocket) << error;
        client = connectSocket("127.0.0.1:" + std::to_string(getSocketLocalPort(listening)), error);
        EXPECT_NE(client, invalidSocket) << error;
        for (int i = 0; i < 5000 && server == invalidSocket; ++i) {
            server = acceptConnection(listening);
            if (server == invalidSocket) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        closeSocket(listening);
    }
    ~Pair() {
        closeSocket(client);
        closeSocket(server);
    }
};

struct WaitLimit {
    explicit WaitLimit(uint32_t ms) { setSocketWaitLimit(ms); }
    ~WaitLimit() { setSocketWaitLimit(20000); }
};

Bytes readRaw(uint64_t socket, size_t count) {
    Bytes out(count);
    if (count && !readSocket(socket, reinterpret_cast<char*>(out.data()), static_cast<uint32_t>(count))) out.clear();
    return out;
}

TEST(MessengerTest, AddressesSplitIntoHostAndPort) {
    struct Case {
        const char* address;
        const char* host;
        const char* port;
    } cases[] = {
        {"[::1]", "::1", "14201"},          {"[::1]:5000", "::1", "5000"}, {"10.0.0.5:7000", "10.0.0.5", "7000"},
        {"example.org", "example.org", "14201"}, {"::1", ":", "1"},        {"host:", "host", ""},
        {"[", "[", "14201"},
    };
    for (const Case& c : cases) {
        std::string host, port;
        parseNetAddr(c.address, host, port);
        EXPECT_EQ(host, c.host) << c.address;
        EXPECT_EQ(port, c.port) << c.address;
    }
}

TEST(MessengerTest, ConnectionFailuresHaveTheirTexts) {
    std::string error;
    uint64_t listening = openListeningSocket("127.0.0.1", 0, error);
    std::string closed = "127.0.0.1:" + std::to_string(getSocketLocalPort(listening));
    closeSocket(listening);
    for (auto [address, text] : {std::pair{closed.c_str(), "Connection failed."},
                                 std::pair{"127.0.0.1:notaport", "Failed to resolve the server address."},
                                 std::pair{"127.0.0.1:", "Failed to resolve the server address."}}) {
        error.clear();
        EXPECT_EQ(connectSocket(address, error), invalidSocket) << address;
        EXPECT_EQ(error, text) << address;
    }
}

TEST(MessengerTest, ReadsAreExactAndGiveUpAtTheWaitLimit) {
    WaitLimit limit(150);
    {
        Pair pair;
        char buffer[8];
        EXPECT_TRUE(readSocket(pair.server, buffer, 0));
        ASSERT_TRUE(writeSocket(pair.client, "abc", 3));
        // Three of eight bytes, then silence past the limit.
        EXPECT_FALSE(readSocket(pair.server, buffer, 8));
    }
    {
        Pair pair;
        char buffer[8];
        ASSERT_TRUE(writeSocket(pair.client, "abcd", 4));
        shutdownSocket(pair.client);
        EXPECT_FALSE(readSocket(pair.server, buffer, 8));
    }
    {
        Pair pair;
        EXPECT_EQ(getSocketRemoteAddr(pair.server).rfind("[::ffff:127.0.0.1]:", 0), 0u);
        // A peer that resets: its address is gone, and asking is no fatal error.
        linger hard{1, 0};
        setsockopt(static_cast<int>(pair.client), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        closeSocket(pair.client);
        pair.client = invalidSocket;
        char byte;
        EXPECT_FALSE(readSocket(pair.server, &byte, 1));
        EXPECT_EQ(getSocketRemoteAddr(pair.server), "[unknown]:0");
    }
}

TEST(MessengerTest, FramesCompressOnlyWhatGetsSmaller) {
    Pair pair;
    auto messenger = std::make_shared<Messenger>(pair.server);
    std::mt19937 random(7);
    Bytes noise(257);
    for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
    struct Case {
        Bytes payload;
        bool compressed;
    } cases[] = {{Bytes{}, false}, {Bytes(256, 'a'), false}, {Bytes(257, 'a'), true}, {noise, false},
                 {Bytes(65535, 'z'), true}};
    for (const Case& c : cases) {
        ASSERT_TRUE(messenger->sendRaw(Type::Chat, c.payload.data(), c.payload.size()));
        Bytes header = readRaw(pair.client, 3);
        ASSERT_EQ(header.size(), 3u);
        EXPECT_EQ(header[0], c.compressed ? 0x89 : 0x09) << c.payload.size();
        size_t length = header[1] | header[2] << 8;
        Bytes body = readRaw(pair.client, length);
        if (c.compressed) {
            EXPECT_LT(length, c.payload.size());
            Bytes inflated;
            ASSERT_TRUE(uncompressBytes(body, inflated, 65535));
            EXPECT_EQ(inflated, c.payload);
        } else {
            EXPECT_EQ(body, c.payload);
        }
    }
    messenger->disconnect();
    EXPECT_FALSE(messenger->isConnected());
    pair.server = invalidSocket; // closed by the messenger
}

TEST(MessengerTest, PayloadsTooLargeForAFrameAreRefusedAndTheConnectionGoesOn) {
    testutil::LogCapture log;
    testutil::playerItems();
    Pair pair;
    auto messenger = std::make_shared<Messenger>(pair.server);
    Bytes big(65536, 1);
    EXPECT_FALSE(messenger->sendRaw(Type::Chat, big.data(), big.size()));
    EXPECT_FALSE(messenger->sendEntityMessage(5, big.data(), 65528));
    EXPECT_FALSE(messenger->sendChat(std::string(65533, 'x'), glm::vec3(1.0f)));
    // A player whose record outgrows a frame (a full-size skin) is not
    // announced to this peer; nothing else changes.
    testutil::EntityWorld world;
    auto player = std::make_shared<Player>(world, "main:player", 9, "big");
    player->getSkin().clear({64, 64, 64});
    EXPECT_FALSE(messenger->sendCreateEntityMessage(*player));
    EXPECT_TRUE(messenger->sendChat("still here", glm::vec3(1.0f)));
    EXPECT_TRUE(messenger->isConnected());
    Protocol::MessageType type;
    Bytes payload;
    ASSERT_EQ(Frame::read(pair.client, type, payload), Frame::ReadResult::Ok);
    EXPECT_EQ(type, Type::Chat);
    EXPECT_EQ(std::string(payload.begin() + 3, payload.end()), "still here");
    EXPECT_EQ(log.with("sendRaw: message too big (65536 bytes)").size(), 3u);
    messenger->disconnect();
    pair.server = invalidSocket;
}

TEST(MessengerTest, FrameReaderRefusesWhatDoesNotInflateWithinAFrame) {
    Pair pair;
    Bytes bomb;
    compressBytes(Bytes(1 << 20, 0), bomb, 9);
    Bytes exactlyFull;
    compressBytes(Bytes(65535, 0), exactlyFull, 9);
    struct Case {
        Bytes payload;
        Frame::ReadResult result;
    } cases[] = {{Bytes{1, 2, 3, 4}, Frame::ReadResult::Corrupt},
                 {bomb, Frame::ReadResult::Corrupt},
                 {exactlyFull, Frame::ReadResult::Ok}};
    for (const Case& c : cases) {
        Bytes frame;
        Frame::append(frame, 0x80 | 9, c.payload.data(), static_cast<uint16_t>(c.payload.size()));
        ASSERT_TRUE(writeSocket(pair.client, reinterpret_cast<const char*>(frame.data()), uint32_t(frame.size())));
        Protocol::MessageType type;
        Bytes payload;
        EXPECT_EQ(Frame::read(pair.server, type, payload), c.result) << c.payload.size();
    }
}

TEST(MessengerTest, BlockUpdatesSplitAndChunksFollowTheVisibleBox) {
    testutil::RecordingMessenger connection;
    std::vector<Protocol::BlockUpdate> records(3277);
    records[3276].x = 42;
    connection.messenger->sendBlockUpdates(records.data(), 0);
    EXPECT_TRUE(connection.take().empty());
    connection.messenger->sendBlockUpdates(records.data(), records.size());
    auto sent = connection.take();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].payload.size(), 3276u * 20);
    EXPECT_EQ(sent[1].payload.size(), 20u);
    EXPECT_EQ(sent[1].payload[0], 42);

    Chunk inside(nullptr, {0, 0, 0});
    connection.messenger->sendChunk(inside);
    EXPECT_TRUE(connection.take().empty()); // no box yet
    BoundingBox<cint<int>> box(-32, -32, -32, 32, 32, 32);
    connection.messenger->setVisibleChunkBox(box);
    connection.messenger->setVisibleChunkBox(box);
    sent = connection.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, Type::VisibleChunkBox);
    EXPECT_EQ(sent[0].payload, serialize(int32_t(-32), int32_t(-32), int32_t(-32), int32_t(32), int32_t(32), int32_t(32)));
    for (auto [position, expected] : {std::pair{Chunk::Position{0, 0, 0}, true}, std::pair{Chunk::Position{32, 0, 0}, false},
                                      std::pair{Chunk::Position{-48, 0, 0}, false},
                                      std::pair{Chunk::Position{-32, 16, -16}, true}}) {
        Chunk chunk(nullptr, position);
        connection.messenger->sendChunk(chunk);
        sent = connection.take();
        ASSERT_EQ(sent.size(), expected ? 1u : 0u) << int(position.x);
        if (expected) {
            EXPECT_EQ(sent[0].type, Type::ChunkData);
            EXPECT_EQ(sent[0].payload[0], uint8_t((int(position.x) + 32) >> 4));
            EXPECT_EQ(sent[0].payload[1], uint8_t((int(position.y) + 32) >> 4));
            EXPECT_EQ(sent[0].payload[2], uint8_t((int(position.z) + 32) >> 4));
        }
    }
}

TEST(MessengerTest, APeerThatStopsReadingBreaksTheConnectionAndNothingPilesUp) {
    WaitLimit limit(200);
    Pair pair;
    auto messenger = std::make_shared<Messenger>(pair.server);
    Bytes payload(60000);
    std::mt19937 random(3);
    for (uint8_t& b : payload) b = static_cast<uint8_t>(random());
    int sent = 0;
    for (; sent < 100000 && messenger->isConnected(); ++sent) {
        messenger->sendRaw(Type::Chat, payload.data(), payload.size());
        if (sent % 64 == 63) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(messenger->isConnected());
    // Later messages are dropped, and our end was shut down: the peer reads
    // what had arrived, then the end of the stream.
    EXPECT_TRUE(messenger->sendRaw(Type::Chat, payload.data(), 10));
    std::vector<char> sink(1 << 16);
    size_t total = 0;
    while (true) {
        ssize_t got = recv(static_cast<int>(pair.client), sink.data(), sink.size(), 0);
        if (got <= 0) break;
        total += size_t(got);
    }
    EXPECT_GT(total, 0u);
    messenger->disconnect();
    pair.server = invalidSocket;
}

// A peer that reads slowly keeps a write going far past the wait limit,
// although its full socket turns writable only after many limits; once it
// stops reading, the write gives up within about the limit and says so.
TEST(MessengerTest, AWriteWaitsForASlowReaderAndGivesUpOnlyWhenNothingDrains) {
    WaitLimit limit(1000);
    Pair pair;
    // The full socket turns writable once about a third of it drained: after
    // more than a second at the rate read.
    const int sending = 128 * 1024, receiving = 16 * 1024;
    setsockopt(static_cast<int>(pair.server), SOL_SOCKET, SO_SNDBUF, &sending, sizeof sending);
    setsockopt(static_cast<int>(pair.client), SOL_SOCKET, SO_RCVBUF, &receiving, sizeof receiving);
    std::atomic<bool> reading{true};
    std::atomic<size_t> got{0};
    // 60 KB a second.
    std::thread reader([&] {
        std::vector<char> sink(6 * 1024);
        while (reading.load()) {
            const ssize_t n = recv(static_cast<int>(pair.client), sink.data(), sink.size(), MSG_DONTWAIT);
            if (n > 0) got.fetch_add(size_t(n));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    Bytes data(512 * 1024, 7);
    SocketPiece piece{data.data(), data.size()};
    SocketWriteReport report;
    const bool slowWrite = writeSocketPieces(pair.server, &piece, 1, &report);
    EXPECT_TRUE(slowWrite);
    EXPECT_EQ(report.written, data.size());
    EXPECT_FALSE(report.stalled);

    reading.store(false);
    reader.join();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(writeSocketPieces(pair.server, &piece, 1, &report));
    EXPECT_TRUE(report.stalled);
    EXPECT_LT(report.written, data.size());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// What waits for a slow peer stays in the queue, where the window sees it:
// the socket holds at most its bound unsent, and one write more.
TEST(MessengerTest, ASocketHoldsLittleUnsentAndTheRestWaitsQueued) {
    Pair pair;
    const int small = 16 * 1024;
    setsockopt(static_cast<int>(pair.client), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    auto messenger = std::make_shared<Messenger>(pair.server);
    Bytes payload(10000);
    std::mt19937 random(11);
    for (uint8_t& b : payload) b = static_cast<uint8_t>(random());
    constexpr size_t count = 300;
    for (size_t i = 0; i < count; ++i) messenger->sendRaw(Type::Chat, payload.data(), payload.size());
    // The sender thread hands the socket what it takes, then waits.
    size_t unsent = 0;
    for (int i = 0; i < 100; ++i) {
        unsent = std::max<size_t>(unsent, unsentSocketBytes(pair.server));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    constexpr size_t writeBytes = 256 * 1024 + 16 * 1024;
    EXPECT_GT(unsent, 0u);
    EXPECT_LE(unsent, Messenger::maxUnsentSocketBytes + writeBytes);
    EXPECT_TRUE(messenger->isConnected());
    messenger->disconnect();
    pair.server = invalidSocket;
}

// A peer that takes nothing in is given up within about the wait limit,
// and reads, when it reads again, the frames it was sent whole and then why.
TEST(MessengerTest, APeerThatStopsReadingIsGivenUpAndToldWhyWhereItsSocketTakesIt) {
    WaitLimit limit(300);
    for (const bool smallSocket : {true, false}) {
        SCOPED_TRACE(smallSocket ? "writes block" : "the socket takes every write");
        Pair pair;
        if (smallSocket) {
            const int small = 32 * 1024;
            setsockopt(static_cast<int>(pair.server), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        }
        const int receive = 16 * 1024;
        setsockopt(static_cast<int>(pair.client), SOL_SOCKET, SO_RCVBUF, &receive, sizeof receive);
        auto messenger = std::make_shared<Messenger>(pair.server);
        Bytes payload(1000);
        std::mt19937 random(13);
        for (uint8_t& b : payload) b = static_cast<uint8_t>(random());
        // Larger than the socket holds, or a little now and then, as a world step sends.
        const int count = smallSocket ? 2000 : 100;
        for (int i = 0; i < count; ++i) messenger->sendRaw(Type::Chat, payload.data(), payload.size());
        for (int i = 0; i < 1000 && messenger->isConnected(); ++i) {
            if (!smallSocket && i % 20 == 0) messenger->sendRaw(Type::Chat, payload.data(), 8);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_FALSE(messenger->isConnected());
        EXPECT_TRUE(messenger->stoppedReading());
        Protocol::MessageType type{};
        Bytes frame, last;
        Protocol::MessageType lastType{};
        size_t frames = 0;
        while (Frame::read(pair.client, type, frame) == Frame::ReadResult::Ok) {
            lastType = type;
            last = frame;
            ++frames;
        }
        EXPECT_GT(frames, 1u);
        EXPECT_EQ(lastType, Type::KickedFromServer);
        EXPECT_EQ(std::string(last.begin(), last.end()), Messenger::notReadingReason());
        EXPECT_EQ(Messenger::notReadingReason(), "Your client did not read for 300 ms and has been disconnected.");
        messenger->disconnect();
        pair.server = invalidSocket;
    }
}

// A peer that does not read holds at most the pending limit in memory: past
// it the connection is given up at once, long before any write times out.
TEST(MessengerTest, PendingBytesBeyondTheLimitGiveTheConnectionUp) {
    testutil::LogCapture log;
    Pair pair;
    auto messenger = std::make_shared<Messenger>(pair.server);
    messenger->setMaxPendingBytes(1 << 20);
    Bytes payload(60000);
    std::mt19937 random(5);
    for (uint8_t& b : payload) b = static_cast<uint8_t>(random());
    int sent = 0;
    for (; sent < 200 && messenger->isConnected(); ++sent) messenger->sendRaw(Type::Chat, payload.data(), payload.size());
    EXPECT_FALSE(messenger->isConnected());
    EXPECT_LT(sent, 200);
    EXPECT_EQ(log.with("bytes waited to be sent.").size(), 1u);
    messenger->disconnect();
    pair.server = invalidSocket;
}

// What was queued before the close goes out whole, then the peer reads the
// end of the stream; later messages are dropped.
TEST(MessengerTest, CloseAfterQueuedWritesSendsWhatWasQueuedThenEnds) {
    Pair pair;
    auto messenger = std::make_shared<Messenger>(pair.server);
    messenger->sendKickedFromServerMessage("bye");
    messenger->closeAfterQueuedWrites();
    messenger->sendKickedFromServerMessage("later");
    Protocol::MessageType type;
    Bytes payload;
    ASSERT_EQ(Frame::read(pair.client, type, payload), Frame::ReadResult::Ok);
    EXPECT_EQ(type, Type::KickedFromServer);
    EXPECT_EQ(std::string(payload.begin(), payload.end()), "bye");
    EXPECT_EQ(Frame::read(pair.client, type, payload), Frame::ReadResult::Disconnected);
    messenger->disconnect();
    pair.server = invalidSocket;
}

// A peer that reads slowly and keeps sending still gets everything queued
// before the close. Ending the reads along with the writes made the system
// answer the peer's next bytes with a reset, which threw away what had not
// reached it yet (a kick's reason behind a stream of updates).
TEST(MessengerTest, CloseAfterQueuedWritesReachesASlowPeerThatKeepsSending) {
    Pair pair;
    auto messenger = std::make_shared<Messenger>(pair.server);
    // Far more than the socket buffers hold, and nothing compression shrinks.
    std::mt19937 random(7);
    const int count = 200;
    for (int i = 0; i < count; ++i) {
        std::string piece(60000, ' ');
        for (char& c : piece) c = static_cast<char>(random());
        messenger->sendKickedFromServerMessage(piece);
    }
    messenger->sendKickedFromServerMessage("bye");
    messenger->closeAfterQueuedWrites();
    int frames = 0;
    std::string last;
    Protocol::MessageType type;
    Bytes payload;
    while (true) {
        writeSocket(pair.client, "k", 1);
        if (Frame::read(pair.client, type, payload) != Frame::ReadResult::Ok) break;
        ++frames;
        last.assign(payload.begin(), payload.end());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(frames, count + 1);
    EXPECT_TRUE(last == "bye") << "the last frame read holds " << last.size() << " bytes";
    messenger->disconnect();
    pair.server = invalidSocket;
}

// Whether the peer has bytes to read within `ms` milliseconds.
bool peerHasBytes(uint64_t socket, int ms) {
    pollfd entry{static_cast<int>(socket), POLLIN, 0};
    return poll(&entry, 1, ms) > 0;
}

// A long run of small frames with compressible and incompressible payloads
// among them reaches the peer in order and whole, sent straight away or
// gathered by a cork: the sender thread compresses the large ones in their
// places. Every fourth is an entity message, whose id and bytes are framed
// without being gathered first when the two are small; of the ones after
// them, the small are framed by the caller as a broadcast frames them once.
TEST(MessengerTest, QueuedFramesKeepTheirOrderAcrossCompression) {
    std::mt19937 random(11);
    std::vector<Bytes> payloads;
    for (int i = 0; i < 300; ++i) {
        size_t size = i % 7 == 3 ? 257 + random() % 4000 : random() % 257;
        Bytes payload(size, static_cast<uint8_t>(i));
        // Every fifth large one does not compress and travels plain.
        if (i % 35 == 3)
            for (uint8_t& b : payload) b = static_cast<uint8_t>(random());
        if (!payload.empty()) payload[0] = static_cast<uint8_t>(i);
        payloads.push_back(std::move(payload));
    }
    for (bool corked : {false, true}) {
        Pair pair;
        auto messenger = std::make_shared<Messenger>(pair.server);
        if (corked) messenger->cork();
        const uint64_t entityId = 0x0102030405060708;
        for (size_t i = 0; i < payloads.size(); ++i) {
            const Bytes& payload = payloads[i];
            if (i % 4 == 1) {
                ASSERT_TRUE(messenger->sendEntityMessage(entityId + i, payload.data(), payload.size()));
            } else if (i % 4 == 2 && payload.size() <= 256) {
                // Framed by the caller, as a broadcast frames once for many.
                Bytes frame;
                Frame::append(frame, static_cast<uint8_t>(Type::Chat), payload.data(),
                              static_cast<uint16_t>(payload.size()));
                messenger->sendFrames(frame.data(), frame.size());
            } else {
                ASSERT_TRUE(messenger->sendRaw(Type::Chat, payload.data(), payload.size()));
            }
        }
        if (corked) messenger->uncork();
        for (size_t i = 0; i < payloads.size(); ++i) {
            Bytes expected = payloads[i];
            uint8_t type = 0x09;
            if (i % 4 == 1) {
                Bytes id(8);
                for (int b = 0; b < 8; ++b) id[b] = static_cast<uint8_t>((entityId + i) >> (8 * b));
                expected.insert(expected.begin(), id.begin(), id.end());
                type = 0x05;
            }
            Bytes header = readRaw(pair.client, 3);
            ASSERT_EQ(header.size(), 3u) << i;
            const bool shouldCompress = expected.size() > 256 && i % 35 != 3;
            EXPECT_EQ(header[0], shouldCompress ? (type | 0x80) : type) << i << " corked " << corked;
            Bytes body = readRaw(pair.client, header[1] | header[2] << 8);
            Bytes inflated;
            if (header[0] & 0x80) {
                ASSERT_TRUE(uncompressBytes(body, inflated, 65535));
            }
            EXPECT_EQ(header[0] & 0x80 ? inflated : body, expected) << i << " corked " << corked;
        }
        messenger->disconnect();
        pair.server = invalidSocket;
    }
}

// Frames made once for many connections reach a messenger on an output
// function one message each, as every other message does.
TEST(MessengerTest, FramesMadeOnceReachAnOutputOneByOne) {
    std::vector<std::pair<Type, Bytes>> got;
    Messenger messenger([&](Type type, Bytes payload) { got.emplace_back(type, std::move(payload)); });
    Bytes frames;
    const Bytes first = {1, 2, 3}, second(200, 7);
    Frame::append(frames, static_cast<uint8_t>(Type::EntityMessage), first.data(), 3);
    Frame::append(frames, static_cast<uint8_t>(Type::Chat), nullptr, 0);
    Frame::append(frames, static_cast<uint8_t>(Type::EntityMessage), second.data(), 200);
    messenger.sendFrames(frames.data(), frames.size());
    // A frame cut short is not handed over.
    messenger.sendFrames(frames.data(), 5);
    EXPECT_EQ(got, (std::vector<std::pair<Type, Bytes>>{
                       {Type::EntityMessage, first}, {Type::Chat, {}}, {Type::EntityMessage, second}}));
}

// While one thread has corked a messenger, what that thread sends waits for
// its uncork, while another thread's messages go out at once; a close asked
// for by the corking thread still sends what it had gathered first.
TEST(MessengerTest, ACorkHoldsOnlyTheCorkingThreadsMessages) {
    WaitLimit limit(5000);
    Pair pair;
    auto messenger = std::make_shared<Messenger>(pair.server);
    auto expectChat = [&](const std::string& text) {
        Protocol::MessageType type;
        Bytes payload;
        ASSERT_EQ(Frame::read(pair.client, type, payload), Frame::ReadResult::Ok) << text;
        EXPECT_EQ(type, Type::Chat);
        EXPECT_EQ(std::string(payload.begin() + 3, payload.end()), text);
    };
    const std::string big(3000, 'b');
    messenger->cork();
    messenger->sendChat("first", glm::vec3(1.0f));
    messenger->sendChat(big, glm::vec3(1.0f));
    std::thread([&] { messenger->sendChat("other thread", glm::vec3(1.0f)); }).join();
    expectChat("other thread");
    EXPECT_FALSE(peerHasBytes(pair.client, 100));
    messenger->uncork();
    expectChat("first");
    expectChat(big);

    messenger->cork();
    messenger->sendChat("before the close", glm::vec3(1.0f));
    messenger->closeAfterQueuedWrites();
    messenger->sendChat("after the close", glm::vec3(1.0f));
    messenger->uncork();
    expectChat("before the close");
    Protocol::MessageType type;
    Bytes payload;
    EXPECT_EQ(Frame::read(pair.client, type, payload), Frame::ReadResult::Disconnected);
    messenger->disconnect();
    pair.server = invalidSocket;
}

// Uncorking many messengers at once leaves their wake-ups to the waker's
// thread: each peer still gets what was gathered for it, also when the waker
// is let go straight after.
TEST(MessengerTest, UncorkAllHandsTheWakeUpsToTheWaker) {
    WaitLimit limit(5000);
    Pair first, second;
    std::vector<std::shared_ptr<Messenger>> messengers = {std::make_shared<Messenger>(first.server),
                                                          std::make_shared<Messenger>(second.server)};
    {
        MessengerWaker waker;
        for (int round = 0; round < 3; ++round) {
            for (size_t k = 0; k < messengers.size(); ++k) {
                messengers[k]->cork();
                messengers[k]->sendChat("to " + std::to_string(k) + " round " + std::to_string(round), glm::vec3(1.0f));
            }
            Messenger::uncorkAll(messengers, waker);
        }
    }
    for (size_t k = 0; k < messengers.size(); ++k) {
        const uint64_t peer = k == 0 ? first.client : second.client;
        for (int round = 0; round < 3; ++round) {
            Protocol::MessageType type;
            Bytes payload;
            ASSERT_EQ(Frame::read(peer, type, payload), Frame::ReadResult::Ok) << k << " " << round;
            EXPECT_EQ(std::string(payload.begin() + 3, payload.end()),
                      "to " + std::to_string(k) + " round " + std::to_string(round));
        }
        messengers[k]->disconnect();
    }
    first.server = second.server = invalidSocket;
}

// A corking thread that gathers more than the pending limit gives the
// connection up as a plain sender does, and keeps nothing.
TEST(MessengerTest, CorkedBytesBeyondTheLimitGiveTheConnectionUp) {
    testutil::LogCapture log;
    Pair pair;
    auto messenger = std::make_shared<Messenger>(pair.server);
    messenger->setMaxPendingBytes(1 << 20);
    Bytes payload(60000);
    std::mt19937 random(13);
    for (uint8_t& b : payload) b = static_cast<uint8_t>(random());
    messenger->cork();
    int sent = 0;
    for (; sent < 200 && messenger->isConnected(); ++sent) messenger->sendRaw(Type::Chat, payload.data(), payload.size());
    messenger->uncork();
    EXPECT_FALSE(messenger->isConnected());
    EXPECT_EQ(sent, 18); // the 18th of 60003 bytes passes 1 MiB
    EXPECT_EQ(log.with("bytes waited to be sent.").size(), 1u);
    // Nothing of it reached the peer: the connection ends empty.
    std::vector<char> sink(1 << 16);
    EXPECT_EQ(recv(static_cast<int>(pair.client), sink.data(), sink.size(), 0), 0);
    messenger->disconnect();
    pair.server = invalidSocket;
}

// The bytes of the entity message numbered `index` in the stream tests, and
// its frame as it travels.
Bytes streamEntityBytes(uint64_t index) {
    Bytes bytes(index % 151);
    for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<uint8_t>(index * 7 + k);
    return bytes;
}

Bytes streamEntityFrame(uint64_t index) {
    Bytes payload(8);
    for (int b = 0; b < 8; ++b) payload[b] = static_cast<uint8_t>(index >> (8 * b));
    const Bytes bytes = streamEntityBytes(index);
    payload.insert(payload.end(), bytes.begin(), bytes.end());
    Bytes frame;
    Frame::append(frame, static_cast<uint8_t>(Type::EntityMessage), payload.data(), static_cast<uint16_t>(payload.size()));
    return frame;
}

// A stream many times longer than the blocks a connection keeps, read while
// it is sent: blocks written fill again while the rest is written, and every
// frame arrives whole and in order, with runs gathered by a cork and
// payloads the sender thread compresses among them.
TEST(MessengerTest, ALongStreamThroughRecycledBlocksArrivesWhole) {
    Pair pair;
    auto messenger = std::make_shared<Messenger>(pair.server);
    constexpr uint64_t count = 120000;
    auto isLarge = [](uint64_t i) { return i % 1009 == 5; };
    auto largeBytes = [](uint64_t i) {
        Bytes bytes(3000);
        for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<uint8_t>(i + k / 64);
        return bytes;
    };
    // The first message that arrived wrong, or `count` when none did.
    uint64_t firstWrong = count;
    std::thread reader([&] {
        for (uint64_t i = 0; i < count; ++i) {
            Protocol::MessageType type;
            Bytes payload;
            bool right = Frame::read(pair.client, type, payload) == Frame::ReadResult::Ok;
            if (right && isLarge(i)) {
                right = type == Type::Chat && payload == largeBytes(i);
            } else if (right) {
                const Bytes frame = streamEntityFrame(i);
                right = type == Type::EntityMessage && payload == Bytes(frame.begin() + 3, frame.end());
            }
            if (!right) {
                firstWrong = i;
                return;
            }
        }
    });
    for (uint64_t i = 0; i < count; ++i) {
        if (i % 20000 == 10000) messenger->cork();
        if (isLarge(i)) {
            const Bytes bytes = largeBytes(i);
            messenger->sendRaw(Type::Chat, bytes.data(), bytes.size());
        } else {
            const Bytes bytes = streamEntityBytes(i);
            messenger->sendEntityMessage(i, bytes.data(), bytes.size());
        }
        if (i % 20000 == 13000) messenger->uncork();
    }
    reader.join();
    EXPECT_EQ(firstWrong, count);
    EXPECT_TRUE(messenger->isConnected());
    messenger->disconnect();
    pair.server = invalidSocket;
}

// Threads sending to one connection at once, one of them corking now and
// then, each with entity messages and payloads the sender thread compresses:
// every frame arrives whole, and each thread's messages in the order it sent them.
TEST(MessengerTest, ThreadsSendingAtOnceEachKeepTheirOrder) {
    Pair pair;
    auto messenger = std::make_shared<Messenger>(pair.server);
    constexpr uint64_t threads = 4, perThread = 20000;
    // Message `i` of thread `t` carries the key t << 32 | i first.
    auto isLarge = [](uint64_t i) { return i % 97 == 7; };
    auto payloadOf = [&](uint64_t key) {
        Bytes bytes(isLarge(key & 0xFFFFFFFF) ? 3000 : 8 + key % 90);
        for (int b = 0; b < 8; ++b) bytes[b] = static_cast<uint8_t>(key >> (8 * b));
        for (size_t k = 8; k < bytes.size(); ++k) bytes[k] = static_cast<uint8_t>(key + k / 64);
        return bytes;
    };
    // What arrived wrong first, as text; empty when nothing did.
    std::string wrong;
    std::thread reader([&] {
        uint64_t next[threads] = {};
        for (uint64_t n = 0; n < threads * perThread; ++n) {
            Protocol::MessageType type;
            Bytes payload;
            if (Frame::read(pair.client, type, payload) != Frame::ReadResult::Ok || payload.size() < 8) {
                wrong = "frame " + std::to_string(n) + " unreadable";
                return;
            }
            uint64_t key = 0;
            for (int b = 0; b < 8; ++b) key |= uint64_t(payload[b]) << (8 * b);
            const uint64_t t = key >> 32, i = key & 0xFFFFFFFF;
            if (t >= threads || i != next[t] || payload != payloadOf(key) ||
                type != (isLarge(i) ? Type::Chat : Type::EntityMessage)) {
                wrong = "frame " + std::to_string(n) + " (thread " + std::to_string(t) + ", message " +
                        std::to_string(i) + ")";
                return;
            }
            ++next[t];
        }
    });
    std::vector<std::thread> senders;
    for (uint64_t t = 0; t < threads; ++t) {
        senders.emplace_back([&, t] {
            for (uint64_t i = 0; i < perThread; ++i) {
                if (t == threads - 1 && i % 1000 == 100) messenger->cork();
                const Bytes payload = payloadOf(t << 32 | i);
                if (isLarge(i))
                    messenger->sendRaw(Type::Chat, payload.data(), payload.size());
                else
                    messenger->sendEntityMessage(t << 32 | i, payload.data() + 8, payload.size() - 8);
                if (t == threads - 1 && i % 1000 == 600) messenger->uncork();
            }
        });
    }
    for (std::thread& sender : senders) sender.join();
    reader.join();
    EXPECT_EQ(wrong, "");
    EXPECT_TRUE(messenger->isConnected());
    messenger->disconnect();
    pair.server = invalidSocket;
}

// The pending limit met by small frames partway through a block. Corked, the
// frame that passes it gives the connection up and nothing gathered is sent;
// straight, with a peer that reads nothing more after the first frame, what
// reaches the peer before the end is the stream's next bytes, unbroken.
TEST(MessengerTest, SmallFramesPastTheLimitGiveTheConnectionUpWithinABlock) {
    constexpr size_t limit = 100000; // 1204 frames of 83 bytes, partway through the second block
    for (bool corked : {true, false}) {
        testutil::LogCapture log;
        Pair pair;
        auto messenger = std::make_shared<Messenger>(pair.server);
        messenger->setMaxPendingBytes(limit);
        const Bytes update(72, 9);
        uint64_t sent = 0;
        if (!corked) {
            // The sender thread is under way: the first frame has arrived.
            messenger->sendEntityMessage(sent++, update.data(), 72);
            Bytes first = readRaw(pair.client, 83);
            ASSERT_EQ(first.size(), 83u);
            EXPECT_EQ(first[0], static_cast<uint8_t>(Type::EntityMessage));
        }
        if (corked) messenger->cork();
        for (; sent < 3000000 && messenger->isConnected(); ++sent) messenger->sendEntityMessage(sent, update.data(), 72);
        if (corked) messenger->uncork();
        EXPECT_FALSE(messenger->isConnected()) << corked;
        EXPECT_EQ(log.with("bytes waited to be sent.").size(), 1u) << corked;
        if (corked) {
            EXPECT_EQ(sent, limit / 83 + 1);
        }
        Bytes received;
        std::vector<uint8_t> sink(1 << 16);
        while (true) {
            ssize_t got = recv(static_cast<int>(pair.client), sink.data(), sink.size(), 0);
            if (got <= 0) break;
            received.insert(received.end(), sink.begin(), sink.begin() + got);
        }
        if (corked) {
            EXPECT_TRUE(received.empty());
        } else {
            // Frame by frame, the bytes that came are the stream's from the second frame on.
            Bytes frame(83);
            frame[0] = static_cast<uint8_t>(Type::EntityMessage);
            frame[1] = 80;
            std::fill(frame.begin() + 11, frame.end(), 9);
            size_t wrong = 0;
            for (size_t at = 0; at < received.size(); at += 83) {
                const uint64_t index = 1 + at / 83;
                for (int b = 0; b < 8; ++b) frame[3 + b] = static_cast<uint8_t>(index >> (8 * b));
                const size_t length = std::min<size_t>(83, received.size() - at);
                if (!std::equal(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(length),
                                received.begin() + static_cast<std::ptrdiff_t>(at)))
                    ++wrong;
            }
            EXPECT_EQ(wrong, 0u) << received.size();
        }
        messenger->disconnect();
        pair.server = invalidSocket;
    }
}

// A chunk whose cells make a payload of each kind: one that compresses
// (varied terrain), one too small to compress (all air), and one of noise
// that compression would not make smaller (raw cells of random values).
enum class Cells { Varied, Empty, Noise };
std::unique_ptr<Chunk> chunkOf(Cells cells, Chunk::Position at) {
    auto chunk = std::make_unique<Chunk>(nullptr, at);
    std::mt19937 random(5);
    for (int z = 0; z < 16; ++z)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                if (cells == Cells::Varied && z < 6 + (x * y) % 5)
                    chunk->setBlockAndMeta({x, y, z}, 1 + (x + y + z) % 9, static_cast<uint8_t>(z % 3));
                if (cells == Cells::Noise)
                    chunk->setBlockAndMeta({x, y, z}, static_cast<int>(random() & 0xFFFF),
                                           static_cast<uint8_t>(random()));
            }
    return chunk;
}

// Message 2 as the client sees it: read with the client's own frame reader
// (and, when compressed, inflated by zlib too), and whether it came compressed.
struct ChunkFrame {
    Bytes payload;
    bool compressed = false;
};
ChunkFrame readChunkFrame(uint64_t socket) {
    ChunkFrame frame;
    Bytes header = readRaw(socket, 3);
    if (header.size() != 3) return frame;
    EXPECT_EQ(header[0] & 0x7F, static_cast<uint8_t>(Type::ChunkData));
    frame.compressed = header[0] & 0x80;
    const Bytes body = readRaw(socket, header[1] | header[2] << 8);
    if (!frame.compressed) {
        frame.payload = body;
        return frame;
    }
    Bytes ours;
    EXPECT_TRUE(uncompressBytes(body, ours, Protocol::maxPayloadLength));
    Bytes theirs(Protocol::maxPayloadLength);
    uLongf length = theirs.size();
    EXPECT_EQ(uncompress(theirs.data(), &length, body.data(), body.size()), Z_OK);
    theirs.resize(length);
    EXPECT_EQ(theirs, ours);
    frame.payload = ours;
    return frame;
}

// What one compression for each client carries: its offset bytes and the form.
Bytes ownPayload(const Chunk& chunk, const BoundingBox<cint<int>>& box) {
    const Chunk::Position& o = chunk.getPosition();
    Bytes payload{static_cast<uint8_t>(int(o.x - box.minX) >> 4), static_cast<uint8_t>(int(o.y - box.minY) >> 4),
                  static_cast<uint8_t>(int(o.z - box.minZ) >> 4)};
    chunk.toNetworkPayload(payload);
    return payload;
}

// Connections with boxes of their own share one form of a chunk: each reads
// its own offset bytes and the chunk's cells, whether the payload came
// compressed, plain for its size, or plain for not compressing smaller;
// a corked connection (as the step corks them) the same.
TEST(MessengerTest, ChunksSharedByConnectionsReadAsEachClientsOwnPayload) {
    const BoundingBox<cint<int>> boxes[] = {{-64, -64, -64, 64, 64, 64}, {0, -16, 16, 128, 112, 144},
                                            {-48, 16, -16, 80, 144, 112}};
    struct Case {
        Cells cells;
        bool compressed;
    } cases[] = {{Cells::Varied, true}, {Cells::Empty, false}, {Cells::Noise, false}};
    for (bool corked : {false, true}) {
        Pair pairs[3];
        std::shared_ptr<Messenger> messengers[3];
        for (int k = 0; k < 3; ++k) {
            messengers[k] = std::make_shared<Messenger>(pairs[k].server);
            messengers[k]->setVisibleChunkBox(boxes[k]);
            ASSERT_EQ(readRaw(pairs[k].client, 3 + 24).size(), 27u);
        }
        for (const Case& c : cases) {
            const std::unique_ptr<Chunk> chunk = chunkOf(c.cells, {16, 32, 48});
            for (int k = 0; k < 3; ++k) {
                if (corked) messengers[k]->cork();
                EXPECT_EQ(messengers[k]->sendChunk(*chunk), ownPayload(*chunk, boxes[k]).size());
                if (corked) messengers[k]->uncork();
            }
            for (int k = 0; k < 3; ++k) {
                const Bytes expected = ownPayload(*chunk, boxes[k]);
                const ChunkFrame frame = readChunkFrame(pairs[k].client);
                EXPECT_EQ(frame.compressed, c.compressed) << int(c.cells) << " client " << k;
                EXPECT_EQ(frame.payload, expected) << int(c.cells) << " client " << k << " corked " << corked;
            }
        }
        for (int k = 0; k < 3; ++k) {
            messengers[k]->disconnect();
            pairs[k].server = invalidSocket;
        }
    }
}

// The connections that send a chunk as it is share one compression of it;
// a change to its cells makes a fresh form, compressed once again, that
// carries the change to each of them.
TEST(MessengerTest, AChunkIsCompressedOncePerStateForEveryConnection) {
    const BoundingBox<cint<int>> box(-64, -64, -64, 64, 64, 64), otherBox(0, 0, 0, 256, 256, 256);
    constexpr int count = 4;
    Pair pairs[count];
    std::shared_ptr<Messenger> messengers[count];
    for (int k = 0; k < count; ++k) {
        messengers[k] = std::make_shared<Messenger>(pairs[k].server);
        messengers[k]->setVisibleChunkBox(k % 2 ? otherBox : box);
        ASSERT_EQ(readRaw(pairs[k].client, 3 + 24).size(), 27u);
    }
    const std::unique_ptr<Chunk> chunk = chunkOf(Cells::Varied, {16, 32, 48});
    const std::shared_ptr<SharedChunkPayload> first = chunk->getSharedNetworkPayload();
    EXPECT_EQ(chunk->getSharedNetworkPayload().get(), first.get());
    for (int change = 0; change < 3; ++change) {
        const uint64_t before = SharedChunkPayload::compressionCount();
        for (int k = 0; k < count; ++k)
            for (int round = 0; round < 2; ++round) messengers[k]->sendChunk(*chunk);
        for (int k = 0; k < count; ++k) {
            const Bytes expected = ownPayload(*chunk, k % 2 ? otherBox : box);
            const ChunkFrame frame = readChunkFrame(pairs[k].client);
            EXPECT_TRUE(frame.compressed);
            EXPECT_EQ(frame.payload, expected) << change << " client " << k;
            // The second time through the reader the client's remote world runs.
            Type type;
            Bytes payload;
            ASSERT_EQ(Frame::read(pairs[k].client, type, payload), Frame::ReadResult::Ok);
            EXPECT_EQ(type, Type::ChunkData);
            EXPECT_EQ(payload, expected) << change << " client " << k;
        }
        EXPECT_EQ(SharedChunkPayload::compressionCount() - before, 1u) << change;
        const std::shared_ptr<SharedChunkPayload> shared = chunk->getSharedNetworkPayload();
        chunk->setBlockAndMeta({change, 15, 15}, 7, static_cast<uint8_t>(change));
        EXPECT_NE(chunk->getSharedNetworkPayload().get(), shared.get()) << change;
    }
    for (int k = 0; k < count; ++k) {
        messengers[k]->disconnect();
        pairs[k].server = invalidSocket;
    }
}

TEST(MessengerTest, DestroyingAConnectedMessengerIsFatal) {
    testutil::expectCrash(
        [] {
            Pair pair;
            { Messenger messenger(pair.server); }
        },
        "Messenger deleted while still connected! This is a resource leak!");
}

} // namespace messenger_test
