// The dedicated server's step under simulated players over loopback. The
// server's world (a flat world in a fresh folder) runs on this thread as the
// server loop runs it: it waits for queued work or the next 16 ms boundary,
// takes the queued messages, and steps. Each simulated player is a thread
// with a real connection, logged in with a password, that sends its state
// every 16 ms as a client does: walking back and forth, now and then
// standing still and digging the floor ahead, chatting every few seconds,
// with a keep-alive every 1.5 s; it reads whatever the server sends and
// counts the bytes. For 1, 10 and 100 players: the step time (the queued
// messages taken before a step and the step itself) as median, 99th
// percentile and largest, the same in the step thread's CPU time (what the
// wall time adds to it is time the thread waited for a core), the passes of
// the loop per step (and those that found no queued work), and the bytes the server sent per player per second in
// a phase where everyone only walks. The last line:
// "ratios: step_p99=<x> bytes_per_player=<y>", x the 99th-percentile step at
// 100 players over the 16 ms step (goal: at most 0.25), y the bytes per
// player per second at 100 players while walking.
#include <poll.h>
#include <sys/socket.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "blocks/BlockRegistry.h"
#include "core/Async.h"
#include "core/KelmorvaneSession.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "entities/Player.h"
#include "net/ClientLogin.h"
#include "net/ConnectionAcceptor.h"
#include "net/Frame.h"
#include "net/PasswordAuthenticator.h"
#include "net/Server.h"
#include "net/ServerHandshake.h"
#include "net/ServerWorld.h"
#include "net/Socket.h"
#include "net/UserDB.h"
#include "platform/Clock.h"
#include "platform/Process.h"
#include "storage/AtomicDataStore.h"
#include "storage/WorldIndex.h"
#include "worldgen/WorldType.h"
#include "worldgen/WorldTypeRegistry.h"

namespace {

constexpr uint64_t stepMillis = 16;
constexpr int walkOnlySeconds = 4;
constexpr int mixedSeconds = 6;
constexpr int warmUpSeconds = 3;

std::vector<uint8_t> entityFrame(uint64_t id, const void* message, size_t size) {
    std::vector<uint8_t> payload(8 + size);
    std::memcpy(payload.data(), &id, 8);
    std::memcpy(payload.data() + 8, message, size);
    std::vector<uint8_t> frame;
    uint8_t type;
    Frame::prepare(Protocol::MessageType::EntityMessage, payload, type);
    Frame::append(frame, type, payload.data(), static_cast<uint16_t>(payload.size()));
    return frame;
}

std::vector<uint8_t> plainFrame(Protocol::MessageType type, std::vector<uint8_t> payload) {
    std::vector<uint8_t> frame;
    uint8_t typeByte;
    Frame::prepare(type, payload, typeByte);
    Frame::append(frame, typeByte, payload.data(), static_cast<uint16_t>(payload.size()));
    return frame;
}

// Built by append: GCC 12 misreads "+" chains of strings at -O3.
std::string joined(const char* head, int number) {
    std::string text;
    text.reserve(40);
    text.append(head);
    text.append(std::to_string(number));
    return text;
}

std::string nameOf(int index) { return joined("p", index); }

fixed3 startOf(int index) { return {fixed(0.5 + (index % 10) * 3), fixed(0.5 + (index / 10) * 3), fixed(0)}; }

// One simulated player on its own thread.
class SimulatedPlayer {
public:
    SimulatedPlayer(int index, std::string address) : index(index), address(std::move(address)) {}

    bool logIn() {
        PasswordAuthenticator authenticator(nameOf(index), "pw");
        LoginOutcome outcome = connectToServer(address, authenticator);
        if (outcome.kind != LoginOutcome::Kind::Connected) {
            std::fprintf(stderr, "player %d: %s\n", index, outcome.text.c_str());
            return false;
        }
        socket = outcome.connection.socket;
        id = outcome.connection.playerId;
        thread = std::thread([this] { run(); });
        return true;
    }
    void stop() {
        stopping.store(true);
        if (thread.joinable()) thread.join();
        if (socket != invalidSocket) {
            std::vector<uint8_t> logout = plainFrame(Protocol::MessageType::Logout, {});
            writeSocket(socket, reinterpret_cast<const char*>(logout.data()), static_cast<uint32_t>(logout.size()));
            closeSocket(socket);
        }
    }
    std::atomic<uint64_t> bytesRead{0};
    // While set, the player only walks.
    static std::atomic<bool> walkOnly;

private:
    void send(const std::vector<uint8_t>& bytes) {
        writeSocket(socket, reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
    }
    void run() {
        send(plainFrame(Protocol::MessageType::SetClientPrefs, {4, 2}));
        std::vector<char> sink(1 << 16);
        const fixed3 start = startOf(index);
        uint64_t next = platform::steadyMillis(), step = 0, lastKeepAlive = next;
        while (!stopping.load()) {
            const uint64_t now = platform::steadyMillis();
            if (now < next) {
                pollfd entry{static_cast<int>(socket), POLLIN, 0};
                poll(&entry, 1, static_cast<int>(next - now));
                for (;;) {
                    ssize_t got = recv(static_cast<int>(socket), sink.data(), sink.size(), MSG_DONTWAIT);
                    if (got <= 0) break;
                    bytesRead += static_cast<uint64_t>(got);
                }
                continue;
            }
            next += stepMillis;
            ++step;
            // Five seconds a round: three walking there and back, two digging.
            const uint64_t phase = step % 312;
            const bool digging = !walkOnly.load() && phase >= 187;
            const double along = phase < 94 ? phase * 0.02 : phase < 187 ? (187 - phase) * 0.02 : 0.0;
            Player::StateUpdateMessage state;
            const double x = double(start.x) + along, y = double(start.y), z = double(start.z);
            state.position[0] = fixed(x).getRaw();
            state.position[1] = fixed(y).getRaw();
            state.position[2] = fixed(z).getRaw();
            state.velocity[0] = fixed(digging || phase >= 187 ? 0.0 : phase < 94 ? 0.02 : -0.02).getRaw();
            state.yaw = 1.5708f;
            state.pitch = digging ? 0.9f : 0.0f;
            Player::ControlFlags flags;
            if (digging) flags += Player::ControlFlag::Dig;
            else if (phase < 187) flags += Player::ControlFlag::Forward;
            state.flags = flags.unpack();
            send(entityFrame(id, &state, sizeof state));
            if (now - lastKeepAlive > 1500) {
                lastKeepAlive = now;
                send(plainFrame(Protocol::MessageType::KeepAlive, {0}));
            }
            if (!walkOnly.load() && step % 250 == static_cast<uint64_t>(index % 250)) {
                std::string text = joined("hello from p", index);
                std::vector<uint8_t> chat = {6, 0, 0, 0};
                chat.insert(chat.end(), text.begin(), text.end());
                send(entityFrame(id, chat.data(), chat.size()));
            }
        }
    }

    int index;
    std::string address;
    uint64_t socket = invalidSocket;
    uint64_t id = 0;
    std::atomic<bool> stopping{false};
    std::thread thread;
};
std::atomic<bool> SimulatedPlayer::walkOnly{true};

struct Figures {
    double median = 0, p99 = 0, max = 0;
    double cpuMedian = 0, cpuP99 = 0;
    double passesPerStep = 0, idlePassesPerStep = 0;
    double bytesPerPlayerSecond = 0;
};

// Milliseconds of CPU time the calling thread has used.
double threadCpuMillis() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t at = static_cast<size_t>(std::ceil(p * static_cast<double>(values.size()))) - 1;
    return values[std::min(at, values.size() - 1)];
}

// One run with `count` players in a fresh server folder.
Figures runWith(int count) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / joined("kelmorvane-bench-server-", static_cast<int>(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "server");
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    Figures figures;
    {
        // A flat world (grass on dirt on stone, the surface at z = 0) and the
        // players' records standing them on it, three blocks apart.
        WorldType* flat = worldTypeRegistry.getByID("main:flat");
        std::string layers[] = {"main:grass*1", "main:dirt*3", "main:stone"};
        WorldIndex index = WorldIndex::create(false, WorldAvatar{0});
        index.setSettings("main:flat", *flat->parseSettingsFromCmdArgs(layers, 3));
        std::vector<uint8_t> header;
        index.serialize(header);
        {
            AtomicDataStore store;
            store.create("server/world.kelmorvane");
            store.update({{"windex.dat", header}}, 0);
        }
        userDB.create();
        settings.allowRegisterRequests = true;
        settings.autoApproveRegisterRequests = true;
        for (int i = 0; i < count; ++i) userDB.createUser(nameOf(i), "pw", false);

        serverCommandQueue.discardAll();
        auto world = std::make_unique<ServerWorld>(
            "server/world.kelmorvane", [](std::function<void(ServerWorld&)> work) { serverCommandQueue.add(std::move(work)); });
        {
            std::map<std::string, std::vector<uint8_t>> records;
            for (int i = 0; i < count; ++i) {
                Player player(*world, "main:player", 1000000 + i, nameOf(i));
                player.setPosition(startOf(i));
                player.serializeState(records[ServerWorld::recordName(nameOf(i))]);
            }
            world->getStore().update(records, 0);
        }
        std::string error;
        uint64_t listening = openListeningSocket("127.0.0.1", 0, error);
        const std::string address = joined("127.0.0.1:", getSocketLocalPort(listening));
        auto acceptor = std::make_unique<ConnectionAcceptor>(listening);

        std::vector<std::unique_ptr<SimulatedPlayer>> players;
        for (int i = 0; i < count; ++i) players.push_back(std::make_unique<SimulatedPlayer>(i, address));
        std::atomic<int> loggedIn{0};
        std::vector<double> steps, cpuSteps;
        uint64_t last = platform::steadyMillis(), nextDue = 0, passes = 0, measuredPasses = 0, idle = 0, measuredIdle = 0;
        double queued = 0, queuedCpu = 0;
        // The server loop, measuring from `measureFrom` on.
        auto serve = [&](uint64_t until, bool measure) {
            while (platform::steadyMillis() < until) {
                uint64_t now = platform::steadyMillis();
                if (now < nextDue) serverCommandQueue.waitForCommandsFor(std::chrono::milliseconds(nextDue - now));
                auto begin = std::chrono::steady_clock::now();
                const double beginCpu = threadCpuMillis();
                if (serverCommandQueue.processQueuedCommands(*world) == 0) ++idle;
                world->fastUpdate();
                queued += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
                queuedCpu += threadCpuMillis() - beginCpu;
                ++passes;
                now = platform::steadyMillis();
                if (now < nextDue) continue;
                uint64_t due = std::min<uint64_t>((now - last) / stepMillis, 16);
                for (uint64_t i = 0; i < due; ++i) {
                    auto stepBegin = std::chrono::steady_clock::now();
                    const double stepBeginCpu = threadCpuMillis();
                    world->update();
                    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - stepBegin).count();
                    double cpu = threadCpuMillis() - stepBeginCpu;
                    if (measure) {
                        steps.push_back(ms + queued);
                        cpuSteps.push_back(cpu + queuedCpu);
                        measuredPasses += passes;
                        measuredIdle += idle;
                    }
                    queued = queuedCpu = 0;
                    passes = idle = 0;
                }
                nextDue = now / stepMillis * stepMillis + stepMillis;
                last = now;
            }
        };
        // Logins run on their threads while the server serves them.
        std::atomic<bool> connected{false};
        std::thread connecting([&] {
            for (auto& player : players)
                if (player->logIn()) ++loggedIn;
            connected.store(true);
        });
        while (!connected.load()) serve(platform::steadyMillis() + 50, false);
        connecting.join();
        if (loggedIn.load() != count) std::fprintf(stderr, "only %d of %d players logged in\n", loggedIn.load(), count);
        SimulatedPlayer::walkOnly.store(true);
        serve(platform::steadyMillis() + warmUpSeconds * 1000, false);
        uint64_t before = 0;
        for (auto& p : players) before += p->bytesRead.load();
        const uint64_t walkStart = platform::steadyMillis();
        serve(walkStart + walkOnlySeconds * 1000, true);
        uint64_t after = 0;
        for (auto& p : players) after += p->bytesRead.load();
        const double seconds = double(platform::steadyMillis() - walkStart) / 1000.0;
        figures.bytesPerPlayerSecond = double(after - before) / std::max(1, count) / seconds;
        SimulatedPlayer::walkOnly.store(false);
        serve(platform::steadyMillis() + mixedSeconds * 1000, true);

        for (auto& p : players) p->stop();
        acceptor.reset();
        closeSocket(listening);
        world->beginClosing();
        world->close();
        uint64_t deadline = platform::steadyMillis() + 30000;
        while ((world->getPurgeQueueSize() != 0 || !world->isShutdownReady()) && platform::steadyMillis() < deadline) {
            world->housekeep();
            serverCommandQueue.processQueuedCommands(*world);
            serverCommandQueue.waitForCommandsFor(std::chrono::milliseconds(stepMillis));
        }
        awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
        world.reset();
        serverCommandQueue.discardAll();
        figures.median = percentile(steps, 0.5);
        figures.p99 = percentile(steps, 0.99);
        figures.max = steps.empty() ? 0 : *std::max_element(steps.begin(), steps.end());
        figures.cpuMedian = percentile(cpuSteps, 0.5);
        figures.cpuP99 = percentile(cpuSteps, 0.99);
        figures.passesPerStep = steps.empty() ? 0 : double(measuredPasses) / double(steps.size());
        figures.idlePassesPerStep = steps.empty() ? 0 : double(measuredIdle) / double(steps.size());
    }
    fs::current_path(previous);
    fs::remove_all(folder);
    return figures;
}

} // namespace

int main() {
    Log::init("kelmorvane-bench-server.log");
    platform::installSignalHandlers();
    // The registries and the worker pool, as the server's start-up makes them.
    for (const SessionStep& step : sessionInitSteps()) {
        const std::string name = step.name;
        if (name != "AssetManager::init" && name != "Settings::init" && name != "Encyclopedia::init") step.call();
    }
    blockRegistry.loadBoxesOnServer();
    std::printf("server step (ms, queued messages and the step; wall and the step thread's CPU), loop passes per step,\n"
                "and bytes sent per player per second while walking\n");
    std::printf("%8s %10s %10s %10s %10s %10s %8s %8s %16s\n", "players", "median", "p99", "max", "cpu median",
                "cpu p99", "passes", "idle", "bytes/player/s");
    Figures at100;
    for (int count : {1, 10, 100}) {
        Figures f = runWith(count);
        std::printf("%8d %10.3f %10.3f %10.3f %10.3f %10.3f %8.1f %8.1f %16.0f\n", count, f.median, f.p99, f.max,
                    f.cpuMedian, f.cpuP99, f.passesPerStep, f.idlePassesPerStep, f.bytesPerPlayerSecond);
        std::fflush(stdout);
        if (count == 100) at100 = f;
    }
    std::printf("ratios: step_p99=%.3f bytes_per_player=%.0f\n", at100.p99 / double(stepMillis),
                at100.bytesPerPlayerSecond);
    return 0;
}
