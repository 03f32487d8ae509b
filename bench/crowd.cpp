// A crowd logging in at once at spawn on a server of two cores. The server's
// world (a survival world of a fixed seed, generated once in a fresh folder
// and opened again for each run) runs on this thread as the server loop
// runs it; the step, its connections' threads and the worker pool keep the
// first two of the cores the benchmark was given (run it under
// `taskset -c 0-3` or wider: the simulated players take the rest). One
// player logs in at spawn, gets its whole default view (16 chunks round, 16
// up and down) and stands by; then 50 more log in at spawn at the same
// moment and stream their views. Each simulated player is a thread with a
// real connection that reads every frame and notes the chunks of its view;
// it sends a keep-alive every 1.5 s and nothing else.
//
// Figures, medians of five runs with their spread (lowest to highest): the
// longest gap between two of its own state messages that the standing
// player saw (goal: under 100 ms; a step is 16 ms) and the longest gap
// between two step starts on the server, each while the crowd's logins are
// answered and then while their views stream; the longest pass
// of the server loop (queued work and the steps it ran) in wall and in CPU
// time (a wall far above the CPU: the step waited for a core), the time from the
// crowd's login until a player holds its whole view (median and largest over
// the crowd; goal: no worse than 35 s), the chunk payloads compressed per
// chunk sent, and the wall and CPU time (the step's thread, the whole
// process) of the crowd's phase; then how many logins were dropped or did
// not get their whole view in time. A quick run (KELMORVANE_BENCH_QUICK set)
// logs in three with a view of 3 and 2, once.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "core/Settings.h"
#include "entities/Player.h"
#include "net/SendQueue.h"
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

uint8_t viewHorizontal = 16, viewVertical = 16;
int crowdSize = 50;
constexpr uint64_t viewWaitMillis = 180000, firstViewWaitMillis = 600000;

double processCpuMillis() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct Figures {
    double loginGap = 0, loginStepGap = 0, standingGap = 0, stepGap = 0, longestPass = 0, longestPassCpu = 0, viewMedian = 0, viewMax = 0, compressions = 0, perChunk = 0, wall = 0,
           stepCpu = 0, processCpu = 0;
    int failed = 0;
};

void makeServerFolder(int players) {
    makeSurvivalWorld();
    userDB.create();
    createPlayers(userDB, players);
}

// One run on the world in the working folder; with `generating`, only the
// standing player's first view (the world's spawn generated and saved).
Figures runOnce(bool generating) {
    Figures figures;
    const uint64_t compressedBefore = SendQueue::chunkCompressionCount();
    auto world = openServerWorld();
    ServerListener listener;
    const std::string address = listener.address();

    uint64_t last = platform::steadyMillis(), nextDue = 0, lastStep = 0, longestStepGap = 0;
    bool measuring = false;
    // The longest pass of the loop (queued work and the steps it ran), in wall and in the thread's CPU time.
    double longestPass = 0, longestPassCpu = 0;
    auto notePass = [&](std::chrono::steady_clock::time_point begin, double cpu) {
        if (!measuring) return;
        longestPass = std::max(longestPass,
                               std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
        longestPassCpu = std::max(longestPassCpu, threadCpuMillis() - cpu);
    };
    auto serve = [&](const std::function<bool()>& done, uint64_t waitMillis) {
        const uint64_t until = platform::steadyMillis() + waitMillis;
        while (!done() && platform::steadyMillis() < until) {
            uint64_t now = platform::steadyMillis();
            if (now < nextDue) serverCommandQueue.waitForCommandsFor(std::chrono::milliseconds(nextDue - now));
            const auto passBegin = std::chrono::steady_clock::now();
            const double passCpu = threadCpuMillis();
            serverCommandQueue.processQueuedCommands(*world);
            world->fastUpdate();
            now = platform::steadyMillis();
            if (now < nextDue) {
                notePass(passBegin, passCpu);
                continue;
            }
            uint64_t due = std::min<uint64_t>((now - last) / stepMillis, 16);
            for (uint64_t i = 0; i < due; ++i) {
                const uint64_t at = platform::steadyMillis();
                if (measuring && lastStep != 0) longestStepGap = std::max(longestStepGap, at - lastStep);
                lastStep = at;
                world->update();
            }
            notePass(passBegin, passCpu);
            nextDue = now / stepMillis * stepMillis + stepMillis;
            last = now;
        }
    };
    // The server greets at most 16 connections of one address at a time:
    // the crowd's logins run as many at once as stay below that.
    std::counting_semaphore<12> greetings(12);
    auto connect = [&](Arrival& arrival, std::atomic<int>& outcome) {
        return std::thread([&arrival, &outcome, &address, &greetings] {
            runOn(playerCores);
            greetings.acquire();
            outcome.store(arrival.logIn(address) ? 1 : 0);
            greetings.release();
        });
    };

    Arrival standing(0, viewHorizontal, viewVertical);
    {
        std::atomic<int> outcome{-1};
        std::thread connecting = connect(standing, outcome);
        serve([&] { return outcome.load() >= 0; }, 30000);
        connecting.join();
        if (outcome.load() == 1)
            serve([&] { return standing.wholeAfter() != 0 || standing.dropped(); }, firstViewWaitMillis);
    }
    if (standing.wholeAfter() == 0) {
        std::fprintf(stderr, "the standing player got no whole view\n");
        figures.failed = 1;
    } else if (!generating) {
        // A second of quiet, then the crowd at once.
        serve([] { return false; }, 1000);
        standing.watch(world->getPlayer(playerName(0))->getId());
        std::vector<std::unique_ptr<Arrival>> crowd;
        std::vector<std::atomic<int>> outcomes(static_cast<size_t>(crowdSize));
        std::vector<std::thread> connecting;
        for (int i = 0; i < crowdSize; ++i) {
            outcomes[static_cast<size_t>(i)].store(-1);
            crowd.push_back(std::make_unique<Arrival>(i + 1, viewHorizontal, viewVertical));
        }
        const double cpuBefore = threadCpuMillis(), processBefore = processCpuMillis();
        const uint64_t begin = platform::steadyMillis();
        measuring = true;
        lastStep = 0;
        for (int i = 0; i < crowdSize; ++i) connecting.push_back(connect(*crowd[i], outcomes[static_cast<size_t>(i)]));
        auto settled = [&](bool views) {
            for (int i = 0; i < crowdSize; ++i) {
                const int outcome = outcomes[static_cast<size_t>(i)].load();
                if (outcome < 0) return false;
                if (views && outcome == 1 && crowd[i]->wholeAfter() == 0 && !crowd[i]->dropped()) return false;
            }
            return true;
        };
        serve([&] { return settled(false); }, 60000);
        for (std::thread& thread : connecting) thread.join();
        // Every login answered: from here on the views only stream.
        figures.loginGap = double(standing.endWatch());
        figures.loginStepGap = double(longestStepGap);
        longestStepGap = 0;
        lastStep = 0;
        standing.watch(world->getPlayer(playerName(0))->getId());
        serve([&] { return settled(true); }, viewWaitMillis);
        measuring = false;
        figures.wall = double(platform::steadyMillis() - begin);
        figures.stepCpu = threadCpuMillis() - cpuBefore;
        figures.processCpu = processCpuMillis() - processBefore;
        figures.standingGap = double(standing.endWatch());
        figures.stepGap = double(longestStepGap);
        figures.longestPass = longestPass;
        figures.longestPassCpu = longestPassCpu;
        figures.compressions = double(SendQueue::chunkCompressionCount() - compressedBefore);
        figures.perChunk = figures.compressions / double(std::max<uint64_t>(1, standing.viewVolume()));
        std::vector<double> views;
        for (int i = 0; i < crowdSize; ++i) {
            if (outcomes[static_cast<size_t>(i)].load() != 1 || crowd[i]->wholeAfter() == 0 || crowd[i]->lost()) {
                ++figures.failed;
                continue;
            }
            views.push_back(double(crowd[i]->wholeAfter()));
        }
        figures.viewMedian = percentile(views, 0.5);
        figures.viewMax = views.empty() ? 0 : *std::max_element(views.begin(), views.end());
        if (standing.lost()) ++figures.failed;
        for (auto& arrival : crowd) arrival->stop();
    }
    standing.stop();
    listener.close();
    closeServerWorld(world);
    return figures;
}

struct Spread {
    double median, low, high;
};
Spread spreadOf(std::vector<double> values) {
    if (values.empty()) return {0, 0, 0};
    std::sort(values.begin(), values.end());
    return {percentile(values, 0.5), values.front(), values.back()};
}

} // namespace

int main() {
    // The server on the first two cores given, the simulated players on the rest.
    startServerProcess("kelmorvane-bench-crowd.log", 2);
    if (quickRun()) {
        viewHorizontal = 3;
        viewVertical = 2;
        crowdSize = 3;
    }
    settings.horizontalViewDistance = viewHorizontal;
    settings.verticalViewDistance = viewVertical;
    approveNewAccounts();
    const ScratchFolder folder("kelmorvane-bench-crowd-");
    const WorkingFolder inFolder(folder.path());
    makeServerFolder(crowdSize + 1);
    std::printf("%d players logging in at once at a loaded spawn beside one standing by, view (%d, %d), server on %d "
                "cores:\n",
                crowdSize, viewHorizontal, viewVertical, CPU_COUNT(&serverCores));
    std::fflush(stdout);
    const int unready = runOnce(true).failed;
    int failed = unready;
    std::vector<Figures> runs;
    for (int run = 0; run < runsOf(5) && unready == 0; ++run) {
        runs.push_back(runOnce(false));
        failed += runs.back().failed;
        const Figures& f = runs.back();
        std::printf("run %d: logging in: standing gap %.0f ms, step gap %.0f ms; streaming: standing gap %.0f ms, "
                    "step gap %.0f ms; pass %.0f ms (cpu %.0f ms), view median %.0f ms, max %.0f ms, "
                    "compressions per chunk of the view %.2f, wall %.0f ms, step cpu %.0f ms, process cpu %.0f ms\n",
                    run + 1, f.loginGap, f.loginStepGap, f.standingGap, f.stepGap, f.longestPass, f.longestPassCpu, f.viewMedian, f.viewMax, f.perChunk, f.wall, f.stepCpu,
                    f.processCpu);
        std::fflush(stdout);
    }
    auto row = [&](const char* name, double Figures::* field) {
        std::vector<double> values;
        for (const Figures& f : runs) values.push_back(f.*field);
        const Spread s = spreadOf(values);
        std::printf("%-36s %10.2f  (%.2f - %.2f)\n", name, s.median, s.low, s.high);
    };
    row("while logging in: standing gap (ms)", &Figures::loginGap);
    row("while logging in: step gap (ms)", &Figures::loginStepGap);
    row("while streaming: standing gap (ms)", &Figures::standingGap);
    row("while streaming: step gap (ms)", &Figures::stepGap);
    row("longest loop pass, wall (ms)", &Figures::longestPass);
    row("longest loop pass, CPU (ms)", &Figures::longestPassCpu);
    row("time to whole view, median (ms)", &Figures::viewMedian);
    row("time to whole view, largest (ms)", &Figures::viewMax);
    row("chunk payloads compressed", &Figures::compressions);
    row("the same per chunk of the view", &Figures::perChunk);
    row("wall time of the crowd's phase (ms)", &Figures::wall);
    row("step thread's CPU time (ms)", &Figures::stepCpu);
    row("process CPU time (ms)", &Figures::processCpu);
    std::printf("failed logins: %d\n", failed);
    return 0;
}
