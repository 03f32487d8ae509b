// Typed messages through the messenger over a loopback connection, against
// writing the same framed bytes on a plain socket from one thread, gathered
// into 64 KiB writes as a buffered writer does (the messenger's sender thread
// also writes whatever has queued in one call). Two message kinds: a player's
// 72-byte state update as an entity message (never compressed), and a 2 KiB
// payload that compresses (the messenger compresses it on its sender thread;
// one plain writer sends the bytes already compressed, for reference, and a
// second frames and compresses each payload itself, the same work). Each run
// sends a fixed number of messages and ends when a reader thread on the other
// end has received every byte. Figures are the median of 5 runs with the
// fastest and slowest, wall and CPU time of the whole process (sender, sender
// thread and reader). The last line holds the ratios of messenger over plain
// (the goal is at most 1.5): "messenger" for the entity messages,
// "compressed" for the compressed payloads against the writer that compresses
// too.
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "entities/Player.h"
#include "net/Frame.h"
#include "net/Messenger.h"
#include "net/Socket.h"
#include "support/QuickRun.h"

namespace {

const int runs = benchutil::runsOf(5);

double cpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Both ends of one loopback connection.
struct Pair {
    uint64_t sender = invalidSocket;
    uint64_t receiver = invalidSocket;

    Pair() {
        std::string error;
        uint64_t listening = openListeningSocket("127.0.0.1", 0, error);
        sender = connectSocket("127.0.0.1:" + std::to_string(getSocketLocalPort(listening)), error);
        while (receiver == invalidSocket) {
            pollfd entry{static_cast<int>(listening), POLLIN, 0};
            poll(&entry, 1, 100);
            receiver = acceptConnection(listening);
        }
        closeSocket(listening);
        if (sender == invalidSocket) std::fprintf(stderr, "connect failed: %s\n", error.c_str());
    }
    ~Pair() {
        closeSocket(sender);
        closeSocket(receiver);
    }
};

// Reads until `total` bytes have come; the bytes read.
size_t drain(uint64_t socket, size_t total) {
    std::vector<char> buffer(1 << 20);
    size_t got = 0;
    while (got < total) {
        pollfd entry{static_cast<int>(socket), POLLIN, 0};
        poll(&entry, 1, 1000);
        ssize_t n = recv(static_cast<int>(socket), buffer.data(), buffer.size(), 0);
        if (n > 0) got += size_t(n);
        else if (n == 0) break;
    }
    return got;
}

// A plain writer's buffer: frames are gathered and written 64 KiB at a time.
class BufferedWriter {
public:
    explicit BufferedWriter(uint64_t socket) : socket(socket) { buffer.reserve(capacity); }
    ~BufferedWriter() { flush(); }
    void write(const std::vector<uint8_t>& frame) {
        if (buffer.size() + frame.size() > capacity) flush();
        buffer.insert(buffer.end(), frame.begin(), frame.end());
    }
    void flush() {
        if (!buffer.empty()) writeSocket(socket, reinterpret_cast<const char*>(buffer.data()), uint32_t(buffer.size()));
        buffer.clear();
    }

private:
    static constexpr size_t capacity = 64 * 1024;
    uint64_t socket;
    std::vector<uint8_t> buffer;
};

struct Sample {
    double wall, cpu;
};

// One run: `send` writes every message on the pair's sender end while the
// reader takes `total` bytes; `done` runs once all have come.
Sample timeRun(size_t total, const std::function<void(Pair&)>& send, const std::function<void(Pair&)>& done) {
    Pair pair;
    double cpu0 = cpuSeconds();
    auto wall0 = std::chrono::steady_clock::now();
    size_t got = 0;
    std::thread reader([&] { got = drain(pair.receiver, total); });
    send(pair);
    reader.join();
    // A run whose bytes did not all arrive measured nothing.
    if (got != total) {
        std::fprintf(stderr, "only %zu of %zu bytes arrived\n", got, total);
        std::exit(1);
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    Sample sample{wall, cpuSeconds() - cpu0};
    done(pair);
    return sample;
}

struct Figure {
    double wall, wallMin, wallMax, cpu;
};

Figure summarize(std::vector<Sample> samples) {
    std::vector<double> walls, cpus;
    for (const Sample& s : samples) {
        walls.push_back(s.wall);
        cpus.push_back(s.cpu);
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    return {walls[walls.size() / 2], walls.front(), walls.back(), cpus[cpus.size() / 2]};
}

void print(const char* what, const Figure& f, size_t messages) {
    std::printf("  %-30s %9.1f ms (%8.1f .. %8.1f)  cpu %9.1f ms  %10.0f messages/s\n", what, f.wall * 1e3,
                f.wallMin * 1e3, f.wallMax * 1e3, f.cpu * 1e3, double(messages) / f.wall);
}

struct Ratios {
    // Messenger over the plain writer of ready frames.
    double plain;
    // Messenger over a plain writer that frames (and compresses) each
    // payload itself, the same work the messenger does on the caller's thread.
    double framing;
};

// Messenger and the two plain writers in alternating runs.
Ratios compare(const char* title, size_t count, const std::vector<uint8_t>& payload, Protocol::MessageType type,
               const std::function<void(Messenger&)>& sendOne) {
    std::vector<uint8_t> body = payload;
    uint8_t typeByte;
    Frame::prepare(type, body, typeByte);
    std::vector<uint8_t> frame;
    Frame::append(frame, typeByte, body.data(), static_cast<uint16_t>(body.size()));
    size_t total = frame.size() * count;
    std::shared_ptr<Messenger> messenger;
    std::vector<Sample> ours, theirs, framing;
    for (int r = 0; r <= runs; ++r) {
        Sample a = timeRun(
            total,
            [&](Pair& pair) {
                messenger = std::make_shared<Messenger>(pair.sender);
                // Every message of the run may wait at once: the writer
                // here never stops to let the socket drain, as a plain one blocks.
                messenger->setMaxPendingBytes(count * (payload.size() + Protocol::frameHeaderSize));
                for (size_t i = 0; i < count; ++i) sendOne(*messenger);
            },
            [&](Pair& pair) {
                // Every byte has come: the messenger stops and closes its socket.
                messenger->disconnect();
                messenger.reset();
                pair.sender = invalidSocket;
            });
        Sample b = timeRun(
            total,
            [&](Pair& pair) {
                BufferedWriter out(pair.sender);
                for (size_t i = 0; i < count; ++i) out.write(frame);
            },
            [](Pair&) {});
        Sample c = timeRun(
            total,
            [&](Pair& pair) {
                BufferedWriter out(pair.sender);
                std::vector<uint8_t> made;
                for (size_t i = 0; i < count; ++i) {
                    std::vector<uint8_t> bytes = payload;
                    uint8_t typeByte;
                    Frame::prepare(type, bytes, typeByte);
                    made.clear();
                    Frame::append(made, typeByte, bytes.data(), static_cast<uint16_t>(bytes.size()));
                    out.write(made);
                }
            },
            [](Pair&) {});
        if (r == 0) continue; // warm-up
        ours.push_back(a);
        theirs.push_back(b);
        framing.push_back(c);
    }
    Figure m = summarize(ours), p = summarize(theirs), f = summarize(framing);
    std::printf("%s: %zu messages of %zu payload bytes (%zu bytes framed)\n", title, count, payload.size(), frame.size());
    print("messenger", m, count);
    print("plain socket, buffered", p, count);
    print("plain socket, framing, buffered", f, count);
    return {m.wall / p.wall, m.wall / f.wall};
}

} // namespace

int main() {
    // A player's state update as its entity message: 72 bytes after the id.
    Player::StateUpdateMessage state;
    state.position[2] = 60LL << 32;
    state.flags = 4;
    std::vector<uint8_t> update(sizeof state);
    std::memcpy(update.data(), &state, sizeof state);
    std::vector<uint8_t> entityPayload(8 + update.size(), 0);
    entityPayload[0] = 7;
    std::memcpy(entityPayload.data() + 8, update.data(), update.size());
    // A quick run sends a tenth of the messages.
    const size_t share = benchutil::quickRun() ? 10 : 1;
    Ratios small = compare("entity messages", 2000000 / share, entityPayload, Protocol::MessageType::EntityMessage,
                           [&](Messenger& m) { m.sendEntityMessage(7, update.data(), update.size()); });

    // 2 KiB that compress, like a chunk's network form: runs of a few values.
    std::vector<uint8_t> chunkLike(2048);
    for (size_t i = 0; i < chunkLike.size(); ++i) chunkLike[i] = uint8_t((i / 37) % 5 + (i % 11 == 0 ? 9 : 0));
    Ratios packed = compare("compressed payloads", 20000 / share, chunkLike, Protocol::MessageType::ChunkData,
                            [&](Messenger& m) { m.sendRaw(Protocol::MessageType::ChunkData, chunkLike.data(), chunkLike.size()); });

    // A compressed message's ratio is taken against the writer that compresses too: the same work.
    std::printf("ratios: messenger=%.2f compressed=%.2f\n", small.plain, packed.framing);
    return 0;
}
