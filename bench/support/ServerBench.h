#pragma once
// What the benchmarks of the server share: the split of the given cores
// between the server's threads and the simulated clients', the process's
// start-up, the server's world opened and closed, whole frames as a client
// writes them, and the figures of a series.
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

#include "blocks/BlockRegistry.h"
#include "core/Async.h"
#include "core/KelmorvaneSession.h"
#include "core/Log.h"
#include "net/Frame.h"
#include "net/Protocol.h"
#include "net/Server.h"
#include "net/ServerWorld.h"
#include "net/Socket.h"
#include "platform/Clock.h"
#include "platform/Process.h"

namespace benchutil {

// The server loop's step.
constexpr uint64_t stepMillis = 16;

// The cores the benchmark was given, and their split between the server and the simulated players.
inline cpu_set_t allCores, serverCores, playerCores;

// Real players' clients run on other machines: the server keeps the first
// `serverCount` of the cores given (0: half of them, rounded up) and the
// simulated players the rest; where no core would be left for the players,
// both use them all.
inline void splitCores(int serverCount = 0) {
    CPU_ZERO(&allCores);
    if (sched_getaffinity(0, sizeof allCores, &allCores) != 0) CPU_SET(0, &allCores);
    serverCores = playerCores = allCores;
    const int count = CPU_COUNT(&allCores);
    const int kept = serverCount > 0 ? serverCount : (count + 1) / 2;
    if (count <= kept) return;
    CPU_ZERO(&serverCores);
    CPU_ZERO(&playerCores);
    for (int cpu = 0, seen = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allCores)) continue;
        CPU_SET(cpu, seen++ < kept ? &serverCores : &playerCores);
    }
}

// The calling thread on the given cores (a thread's own; threads it starts later inherit them).
inline void runOn(const cpu_set_t& cores) { pthread_setaffinity_np(pthread_self(), sizeof cores, &cores); }

// Built by append: GCC 12 misreads "+" chains of strings at -O3.
inline std::string joined(const char* head, int number) {
    std::string text;
    text.reserve(40);
    text.append(head);
    text.append(std::to_string(number));
    return text;
}

// The simulated players' account names: p0, p1, ...
inline std::string playerName(int index) { return joined("p", index); }

// The bytes written whole to the socket; false when the connection failed.
inline bool writeAll(uint64_t socket, const std::vector<uint8_t>& bytes) {
    return writeSocket(socket, reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
}

// One whole frame of the message, compressed where that pays.
inline std::vector<uint8_t> plainFrame(Protocol::MessageType type, std::vector<uint8_t> payload) {
    std::vector<uint8_t> frame;
    uint8_t typeByte;
    Frame::prepare(type, payload, typeByte);
    Frame::append(frame, typeByte, payload.data(), static_cast<uint16_t>(payload.size()));
    return frame;
}

// A simulated client leaving: the log-out, then the connection closed.
inline void logOutAndClose(uint64_t& socket) {
    if (socket == invalidSocket) return;
    writeAll(socket, plainFrame(Protocol::MessageType::Logout, {}));
    closeSocket(socket);
    socket = invalidSocket;
}

// Milliseconds of CPU time the calling thread has used.
inline double threadCpuMillis() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

inline double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t at = static_cast<size_t>(std::ceil(p * static_cast<double>(values.size()))) - 1;
    return values[std::min(at, values.size() - 1)];
}

// The session as a program's start-up makes it, but for its settings and
// encyclopedia: the log, the assets, the registries and the worker pool.
inline void startSession(const char* logName) {
    Log::init(logName);
    platform::installSignalHandlers();
    initSession([](const char* step) {
        const std::string name = step;
        return name == "Settings::init" || name == "Encyclopedia::init";
    });
}

// The process as the server's start-up makes it, this thread on the
// server's cores (`serverCount` as splitCores takes it).
inline void startServerProcess(const char* logName, int serverCount = 0) {
    splitCores(serverCount);
    runOn(serverCores);
    startSession(logName);
    blockRegistry.loadBoxesOnServer();
}

// The world of server/world.kelmorvane in the working folder, as the server
// opens it: its work queued for the server loop, nothing left of a run before.
inline std::unique_ptr<ServerWorld> openServerWorld() {
    serverCommandQueue.discardAll();
    return std::make_unique<ServerWorld>(
        "server/world.kelmorvane", [](std::function<void(ServerWorld&)> work) { serverCommandQueue.add(std::move(work)); });
}

// Closes the world as the server's end does: its players gone, its chunks
// purged and the last save written, within a minute; then it goes.
inline void closeServerWorld(std::unique_ptr<ServerWorld>& world) {
    world->beginClosing();
    world->close();
    const uint64_t deadline = platform::steadyMillis() + 60000;
    while ((world->getPurgeQueueSize() != 0 || !world->isShutdownReady()) && platform::steadyMillis() < deadline) {
        world->housekeep();
        serverCommandQueue.processQueuedCommands(*world);
        serverCommandQueue.waitForCommandsFor(std::chrono::milliseconds(stepMillis));
    }
    awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
    world.reset();
    serverCommandQueue.discardAll();
}

} // namespace benchutil
