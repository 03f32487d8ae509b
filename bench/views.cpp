// Clients that keep changing their view. The server program
// (kelmorvane-server beside this one) runs in a fresh folder for every run,
// with a survival world of a fixed seed and the default view distances.
// Each simulated client is a thread with a real connection that logs in at
// spawn and reads everything it is sent at full speed; it sends a keep-alive
// every 1.5 s. One keeps the default view (16 chunks round, 16 up and down)
// for the whole run; the others switch their view preference between
// 16 x 16 and 1 x 1 every 50 ms. For the fixed view, 1 client switching and
// 3 switching, over 45 s from the logins: the server process's peak resident
// memory (the kernel's high-water mark), and the clients it dropped.
// Medians of 5 runs with their spread, and the run's wall and CPU time. The
// last line: "ratios: toggle1=<x> toggle3=<y>", the peak memory with 1 and 3
// switching over that of the fixed view (goal: at most 1.5 each). A quick
// run (KELMORVANE_BENCH_QUICK set) switches between 3 x 2 and 1 x 1 for 3 s.
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/UserDB.h"
#include "platform/Clock.h"
#include "support/ProcessFigures.h"
#include "support/QuickRun.h"
#include "support/ServerBench.h"
#include "support/ServerFolder.h"
#include "support/ServerProgram.h"
#include "support/SimulatedClient.h"

namespace {

using namespace benchutil;

uint8_t viewHorizontal = 16, viewVertical = 16;
uint64_t runMillis = 45000;
constexpr uint64_t switchMillis = 50;

// One client on its own thread: reads everything, and switches its view
// every 50 ms when asked to.
class Client {
public:
    Client(int index, bool switching) : client(playerName(index)), switching(switching) {}
    ~Client() { stop(); }

    bool logIn(const std::string& address) { return client.logIn(address, [this] { run(); }); }
    void stop() { client.stop(); }
    bool lost() const { return ended.load(); }

private:
    void run() {
        client.send(plainFrame(Protocol::MessageType::SetClientPrefs, {viewHorizontal, viewVertical}));
        std::vector<char> sink(1 << 16);
        uint64_t lastKeepAlive = platform::steadyMillis(), lastSwitch = lastKeepAlive;
        bool small = false;
        while (!client.stopping()) {
            const uint64_t now = platform::steadyMillis();
            if (now - lastKeepAlive > 1500) {
                lastKeepAlive = now;
                client.send(plainFrame(Protocol::MessageType::KeepAlive, {0}));
            }
            if (switching && now - lastSwitch >= switchMillis) {
                lastSwitch = now;
                small = !small;
                client.send(small ? plainFrame(Protocol::MessageType::SetClientPrefs, {1, 1})
                                  : plainFrame(Protocol::MessageType::SetClientPrefs, {viewHorizontal, viewVertical}));
            }
            pollfd entry{static_cast<int>(client.connection()), POLLIN, 0};
            if (poll(&entry, 1, 5) <= 0) continue;
            if (!client.drain(sink)) {
                ended.store(true);
                return;
            }
        }
    }

    SimulatedClient client;
    bool switching;
    std::atomic<bool> ended{false};
};

struct Figures {
    double peakMiB = 0;
    int lost = 0;
};

// In the working folder: the survival world of the seed and the players p0, p1 ... ("pw").
void makeServerFolder(int players) {
    makeSurvivalWorld();
    approveNewAccounts();
    UserDB users("server/users.db");
    users.create();
    createPlayers(users, players);
}

Figures runWith(int count, bool switching) {
    Figures figures;
    const ServerProgram server({.folderPrefix = "kelmorvane-bench-views-",
                                .prepare = [count] { makeServerFolder(count); },
                                .settings = {{"horizontalViewDistance", viewHorizontal},
                                             {"verticalViewDistance", viewVertical}},
                                .readyLine = "World initialization complete."});
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < count; ++i) {
        clients.push_back(std::make_unique<Client>(i, switching));
        if (!clients.back()->logIn(server.address())) std::fprintf(stderr, "%s: no login\n", playerName(i).c_str());
    }
    const uint64_t until = platform::steadyMillis() + runMillis;
    while (platform::steadyMillis() < until) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The kernel's own peak of the server process, its whole life.
    figures.peakMiB = statusMegabytes(server.pid(), "VmHWM:");
    for (auto& client : clients) figures.lost += client->lost() ? 1 : 0;
    for (auto& client : clients) client->stop();
    return figures;
}

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

template <typename Field>
double medianOf(const std::vector<Figures>& runs, Field field) {
    std::vector<double> values;
    for (const Figures& f : runs) values.push_back(double(field(f)));
    return percentile(values, 0.5);
}

template <typename Field>
double spreadOf(const std::vector<Figures>& runs, Field field) {
    std::vector<double> values;
    for (const Figures& f : runs) values.push_back(double(field(f)));
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end()) - *std::min_element(values.begin(), values.end());
}

} // namespace

int main() {
    startServerProcess("kelmorvane-bench-views.log");
    if (quickRun()) {
        viewHorizontal = 3;
        viewVertical = 2;
        runMillis = 3000;
    }
    const int runs = runsOf(5);
    std::printf("kelmorvane-server with clients at spawn for %.0f s, the view fixed at (%d, %d) or switched with\n"
                "(1, 1) every %d ms; medians of %d runs (spread): the server's peak resident memory (MiB), the\n"
                "clients the server dropped, the run's wall time and this process's CPU time (the clients)\n",
                double(runMillis) / 1000, viewHorizontal, viewVertical, int(switchMillis), runs);
    std::printf("%-12s %18s %5s %9s %9s\n", "case", "peak MiB", "lost", "wall s", "cpu s");
    struct Case {
        const char* name;
        int count;
        bool switching;
    };
    double peaks[3] = {0, 0, 0};
    const Case cases[] = {{"fixed", 1, false}, {"switching 1", 1, true}, {"switching 3", 3, true}};
    for (size_t c = 0; c < 3; ++c) {
        std::vector<Figures> results;
        std::vector<double> walls, cpus;
        for (int r = 0; r < runs; ++r) {
            const auto wallBegin = std::chrono::steady_clock::now();
            const double cpuBegin = processCpuSeconds();
            results.push_back(runWith(cases[c].count, cases[c].switching));
            walls.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBegin).count());
            cpus.push_back(processCpuSeconds() - cpuBegin);
        }
        int lost = 0;
        for (const Figures& f : results) lost += f.lost;
        peaks[c] = medianOf(results, [](const Figures& f) { return f.peakMiB; });
        char peak[40];
        std::snprintf(peak, sizeof peak, "%.0f (%.0f)", peaks[c], spreadOf(results, [](const Figures& f) { return f.peakMiB; }));
        std::printf("%-12s %18s %5d %9.1f %9.1f\n", cases[c].name, peak, lost, percentile(walls, 0.5),
                    percentile(cpus, 0.5));
        std::fflush(stdout);
    }
    std::printf("ratios: toggle1=%.2f toggle3=%.2f\n", peaks[0] > 0 ? peaks[1] / peaks[0] : 0,
                peaks[0] > 0 ? peaks[2] / peaks[0] : 0);
    return 0;
}
