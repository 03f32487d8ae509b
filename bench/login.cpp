// Players logging in where the chunks are already loaded. The server's world
// (a survival world of a fixed seed in a fresh folder) runs on this thread
// as the server loop runs it. A first player logs in at spawn and the server
// loads and sends its whole default view (16 chunks round, 16 up and down);
// then the others log in at spawn one after another, each once the one
// before holds its whole view, and all stay, reading what they are sent.
// Each simulated player is a thread with a real connection that reads every
// frame and notes the chunks of its view it was sent; it sends a keep-alive
// every 1.5 s and nothing else, so the server's player stands where it
// landed. For 2, 10 and 50 players: the time from a login's start until the
// client holds every chunk of its view (median and largest over the logins
// after the first), the most bytes the server had waiting for one
// connection (sampled after every step; the batch its sender thread is
// writing is not counted), the step's 99th percentile while the logins run
// (queued messages and the step, wall time), and how many logins were
// dropped or did not get their whole view within two minutes. A quick run
// (KELMORVANE_BENCH_QUICK set) logs in two with a view of 3 and 2.
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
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
#include "net/Messenger.h"
#include "net/PasswordAuthenticator.h"
#include "net/Server.h"
#include "net/ServerWorld.h"
#include "net/Socket.h"
#include "net/UserDB.h"
#include "platform/Clock.h"
#include "platform/Process.h"
#include "storage/AtomicDataStore.h"
#include "storage/WorldIndex.h"
#include "support/QuickRun.h"
#include "support/ServerBench.h"
#include "worldgen/SurvivalWorldType.h"

namespace {

using namespace benchutil;

constexpr uint64_t seed = 13425123594164554762ull;
// The default view; a quick run (the test build's) a small one.
uint8_t viewHorizontal = 16, viewVertical = 16;
// The longest wait for one view, and for the first, which the server generates.
constexpr uint64_t viewWaitMillis = 120000, firstViewWaitMillis = 600000;

std::string nameOf(int index) { return joined("p", index); }

// One player that logs in and reads everything on its own thread.
class Arrival {
public:
    explicit Arrival(int index) : index(index) {}
    ~Arrival() { stop(); }

    bool logIn(const std::string& address) {
        started = platform::steadyMillis();
        PasswordAuthenticator authenticator(nameOf(index), "pw");
        LoginOutcome outcome = connectToServer(address, authenticator);
        if (outcome.kind != LoginOutcome::Kind::Connected) {
            std::fprintf(stderr, "%s: %s\n", nameOf(index).c_str(), outcome.text.c_str());
            return false;
        }
        socket = outcome.connection.socket;
        thread = std::thread([this] { run(); });
        return true;
    }
    void stop() {
        stopping.store(true);
        if (thread.joinable()) thread.join();
        logOutAndClose(socket);
    }
    // Milliseconds from the login's start until the whole view had come; 0 while it has not.
    uint64_t wholeAfter() const { return whole.load(); }
    bool dropped() const { return ended.load() && whole.load() == 0; }
    // Whether the server closed the connection.
    bool lost() const { return ended.load(); }

private:
    void send(const std::vector<uint8_t>& bytes) {
        writeSocket(socket, reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
    }
    void run() {
        runOn(playerCores);
        send(plainFrame(Protocol::MessageType::SetClientPrefs, {viewHorizontal, viewVertical}));
        uint64_t lastKeepAlive = platform::steadyMillis();
        Protocol::MessageType type;
        std::vector<uint8_t> payload;
        while (!stopping.load()) {
            const uint64_t now = platform::steadyMillis();
            if (now - lastKeepAlive > 1500) {
                lastKeepAlive = now;
                send(plainFrame(Protocol::MessageType::KeepAlive, {0}));
            }
            pollfd entry{static_cast<int>(socket), POLLIN, 0};
            if (poll(&entry, 1, 100) <= 0) continue;
            if (Frame::read(socket, type, payload) != Frame::ReadResult::Ok) {
                ended.store(true);
                return;
            }
            if (type == Protocol::MessageType::VisibleChunkBox && payload.size() >= 24) {
                std::memcpy(box, payload.data(), 24);
                inBox = 0;
                for (const Corner& c : received)
                    if (holds(c)) ++inBox;
            } else if (type == Protocol::MessageType::ChunkData && payload.size() >= 3) {
                const Corner c{box[0] + 16 * payload[0], box[1] + 16 * payload[1], box[2] + 16 * payload[2]};
                if (received.insert(c).second && holds(c)) ++inBox;
            } else {
                continue;
            }
            const uint64_t volume = uint64_t(box[3] - box[0]) / 16 * uint64_t(box[4] - box[1]) / 16 *
                                    uint64_t(box[5] - box[2]) / 16;
            if (whole.load() == 0 && volume > 0 && inBox == volume)
                whole.store(std::max<uint64_t>(1, platform::steadyMillis() - started));
        }
    }
    using Corner = std::tuple<int32_t, int32_t, int32_t>;
    bool holds(const Corner& c) const {
        return std::get<0>(c) >= box[0] && std::get<0>(c) < box[3] && std::get<1>(c) >= box[1] &&
               std::get<1>(c) < box[4] && std::get<2>(c) >= box[2] && std::get<2>(c) < box[5];
    }

    int index;
    uint64_t socket = invalidSocket;
    uint64_t started = 0;
    std::atomic<bool> stopping{false}, ended{false};
    std::atomic<uint64_t> whole{0};
    int32_t box[6] = {0, 0, 0, 0, 0, 0};
    std::set<Corner> received;
    uint64_t inBox = 0;
    std::thread thread;
};

struct Figures {
    double firstView = 0;
    std::vector<double> views;
    size_t mostQueued = 0;
    double stepP99 = 0, stepMax = 0;
    int failed = 0;
};

// In the working folder: the survival world of the seed and the players p0, p1 ... ("pw").
void makeServerFolder(int players) {
    WorldIndex index = WorldIndex::create(false, WorldAvatar{0});
    index.setSettings("main:survival", *SurvivalWorldType::createSettingsWithSeed(seed));
    std::vector<uint8_t> header;
    index.serialize(header);
    {
        AtomicDataStore store;
        store.create("server/world.kelmorvane");
        store.update({{"windex.dat", header}}, 0);
    }
    userDB.create();
    for (int i = 0; i < players; ++i) userDB.createUser(nameOf(i), "pw", false);
}

Figures runWith(int count) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / joined("kelmorvane-bench-login-", static_cast<int>(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "server");
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    Figures figures;
    {
        makeServerFolder(count);
        serverCommandQueue.discardAll();
        auto world = std::make_unique<ServerWorld>(
            "server/world.kelmorvane", [](std::function<void(ServerWorld&)> work) { serverCommandQueue.add(std::move(work)); });
        std::string error;
        uint64_t listening = openListeningSocket("127.0.0.1", 0, error);
        const std::string address = joined("127.0.0.1:", getSocketLocalPort(listening));
        auto acceptor = std::make_unique<ConnectionAcceptor>(listening);

        std::vector<double> steps;
        uint64_t last = platform::steadyMillis(), nextDue = 0;
        double queued = 0;
        // The server loop, until the condition holds or the time is up.
        auto serve = [&](const std::function<bool()>& done, uint64_t waitMillis, bool measure) {
            const uint64_t until = platform::steadyMillis() + waitMillis;
            while (!done() && platform::steadyMillis() < until) {
                uint64_t now = platform::steadyMillis();
                if (now < nextDue) serverCommandQueue.waitForCommandsFor(std::chrono::milliseconds(nextDue - now));
                auto begin = std::chrono::steady_clock::now();
                serverCommandQueue.processQueuedCommands(*world);
                world->fastUpdate();
                queued += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
                now = platform::steadyMillis();
                if (now < nextDue) continue;
                uint64_t due = std::min<uint64_t>((now - last) / stepMillis, 16);
                for (uint64_t i = 0; i < due; ++i) {
                    auto stepBegin = std::chrono::steady_clock::now();
                    world->update();
                    const double ms =
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - stepBegin).count();
                    if (measure) steps.push_back(ms + queued);
                    queued = 0;
                    for (const std::string& name : world->getPlayerNames())
                        if (auto player = world->getPlayer(name))
                            if (const auto& messenger = player->getMessenger())
                                figures.mostQueued = std::max(figures.mostQueued, messenger->getQueuedBytes());
                }
                nextDue = now / stepMillis * stepMillis + stepMillis;
                last = now;
            }
        };
        // Logs one in on a thread of its own while the server serves it, then waits for its view.
        std::vector<std::unique_ptr<Arrival>> arrivals;
        auto arrive = [&](int index, uint64_t waitMillis, bool measure) {
            arrivals.push_back(std::make_unique<Arrival>(index));
            Arrival& arrival = *arrivals.back();
            std::atomic<int> loggedIn{-1};
            std::thread connecting([&] {
                runOn(playerCores);
                loggedIn.store(arrival.logIn(address) ? 1 : 0);
            });
            serve([&] { return loggedIn.load() >= 0; }, 30000, measure);
            connecting.join();
            if (loggedIn.load() != 1) {
                ++figures.failed;
                return 0.0;
            }
            serve([&] { return arrival.wholeAfter() != 0 || arrival.dropped(); }, waitMillis, measure);
            if (arrival.wholeAfter() == 0) {
                ++figures.failed;
                std::fprintf(stderr, "%s: %s\n", nameOf(index).c_str(),
                             arrival.dropped() ? "dropped" : "no whole view in time");
                return 0.0;
            }
            return double(arrival.wholeAfter());
        };
        figures.firstView = arrive(0, firstViewWaitMillis, false);
        figures.mostQueued = 0;
        for (int i = 1; i < count; ++i)
            if (const double ms = arrive(i, viewWaitMillis, true); ms > 0) figures.views.push_back(ms);
        // Dropped after its whole view came.
        for (auto& arrival : arrivals) figures.failed += arrival->lost() && arrival->wholeAfter() != 0 ? 1 : 0;

        for (auto& arrival : arrivals) arrival->stop();
        acceptor.reset();
        closeSocket(listening);
        closeServerWorld(world);
        figures.stepP99 = percentile(steps, 0.99);
        figures.stepMax = steps.empty() ? 0 : *std::max_element(steps.begin(), steps.end());
    }
    fs::current_path(previous);
    fs::remove_all(folder);
    return figures;
}

} // namespace

int main() {
    startServerProcess("kelmorvane-bench-login.log");
    if (benchutil::quickRun()) {
        viewHorizontal = 3;
        viewVertical = 2;
    }
    settings.horizontalViewDistance = viewHorizontal;
    settings.verticalViewDistance = viewVertical;
    settings.allowRegisterRequests = true;
    settings.autoApproveRegisterRequests = true;
    std::printf("players logging in one after another at a loaded spawn, default view (%d, %d):\n"
                "time until a login holds its whole view (ms; the first, which the server generates, apart),\n"
                "the most bytes waiting for one connection, the step while they log in (ms), failed logins\n",
                viewHorizontal, viewVertical);
    std::printf("%8s %12s %12s %12s %14s %9s %9s %7s\n", "players", "first view", "view median", "view max",
                "most queued", "step p99", "step max", "failed");
    for (int count : benchutil::quickRun() ? std::vector<int>{2} : std::vector<int>{2, 10, 50}) {
        const Figures f = runWith(count);
        std::printf("%8d %12.0f %12.0f %12.0f %14zu %9.3f %9.3f %7d\n", count, f.firstView, percentile(f.views, 0.5),
                    f.views.empty() ? 0.0 : *std::max_element(f.views.begin(), f.views.end()), f.mostQueued,
                    f.stepP99, f.stepMax, f.failed);
        std::fflush(stdout);
    }
    return 0;
}
