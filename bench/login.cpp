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
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/Settings.h"
#include "entities/Player.h"
#include "net/Messenger.h"
#include "net/UserDB.h"
#include "support/Arrival.h"
#include "support/QuickRun.h"
#include "support/ScratchFolder.h"
#include "support/ServerBench.h"
#include "support/ServerFolder.h"
#include "support/ServerListener.h"
#include "support/WorkingFolder.h"

namespace {

using namespace benchutil;

// The default view; a quick run (the test build's) a small one.
uint8_t viewHorizontal = 16, viewVertical = 16;
// The longest wait for one view, and for the first, which the server generates.
constexpr uint64_t viewWaitMillis = 120000, firstViewWaitMillis = 600000;

struct Figures {
    double firstView = 0;
    std::vector<double> views;
    size_t mostQueued = 0;
    double stepP99 = 0, stepMax = 0;
    int failed = 0;
};

// In the working folder: the survival world of the seed and the players p0, p1 ... ("pw").
void makeServerFolder(int players) {
    makeSurvivalWorld();
    userDB.create();
    createPlayers(userDB, players);
}

Figures runWith(int count) {
    const ScratchFolder folder("kelmorvane-bench-login-");
    const WorkingFolder inFolder(folder.path());
    Figures figures;
    {
        makeServerFolder(count);
        auto world = openServerWorld();
        ServerListener listener;
        const std::string address = listener.address();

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
            arrivals.push_back(std::make_unique<Arrival>(index, viewHorizontal, viewVertical));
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
                std::fprintf(stderr, "%s: %s\n", playerName(index).c_str(),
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
        listener.close();
        closeServerWorld(world);
        figures.stepP99 = percentile(steps, 0.99);
        figures.stepMax = steps.empty() ? 0 : *std::max_element(steps.begin(), steps.end());
    }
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
    approveNewAccounts();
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
