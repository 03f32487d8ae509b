#pragma once
// What the benchmarks of the server share: the split of the given cores
// between the server's threads and the simulated clients', whole frames as
// a client writes them, and the figures of a series.
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <chrono>
#include <memory>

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

// Real players' clients run on other machines: where the benchmark may use
// two cores or more, the server keeps the first half of them, rounded up,
// and the simulated players the rest.
inline void splitCores() {
    CPU_ZERO(&allCores);
    if (sched_getaffinity(0, sizeof allCores, &allCores) != 0) CPU_SET(0, &allCores);
    serverCores = playerCores = allCores;
    const int count = CPU_COUNT(&allCores);
    if (count < 2) return;
    CPU_ZERO(&serverCores);
    CPU_ZERO(&playerCores);
    for (int cpu = 0, seen = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allCores)) continue;
        CPU_SET(cpu, seen++ < (count + 1) / 2 ? &serverCores : &playerCores);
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
    const std::vector<uint8_t> logout = plainFrame(Protocol::MessageType::Logout, {});
    writeSocket(socket, reinterpret_cast<const char*>(logout.data()), static_cast<uint32_t>(logout.size()));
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

// The process as the server's start-up makes it: this thread on the
// server's cores, the log, the assets, the registries and the worker pool.
inline void startServerProcess(const char* logName) {
    splitCores();
    runOn(serverCores);
    Log::init(logName);
    platform::installSignalHandlers();
    initSession([](const char* step) {
        const std::string name = step;
        return name == "Settings::init" || name == "Encyclopedia::init";
    });
    blockRegistry.loadBoxesOnServer();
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
