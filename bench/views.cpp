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
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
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
#include "support/ProcessFigures.h"
#include "support/QuickRun.h"
#include "support/ServerBench.h"
#include "worldgen/SurvivalWorldType.h"

namespace {

using namespace benchutil;

constexpr uint64_t seed = 13425123594164554762ull;
uint8_t viewHorizontal = 16, viewVertical = 16;
uint64_t runMillis = 45000;
constexpr uint64_t switchMillis = 50;

std::string nameOf(int index) { return joined("p", index); }

// One client on its own thread: reads everything, and switches its view
// every 50 ms when asked to.
class Client {
public:
    Client(int index, bool switching) : index(index), switching(switching) {}
    ~Client() { stop(); }

    bool logIn(const std::string& address) {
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
    bool lost() const { return ended.load(); }

private:
    void send(const std::vector<uint8_t>& bytes) {
        writeSocket(socket, reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
    }
    void run() {
        runOn(playerCores);
        send(plainFrame(Protocol::MessageType::SetClientPrefs, {viewHorizontal, viewVertical}));
        std::vector<char> sink(1 << 16);
        uint64_t lastKeepAlive = platform::steadyMillis(), lastSwitch = lastKeepAlive;
        bool small = false;
        while (!stopping.load()) {
            const uint64_t now = platform::steadyMillis();
            if (now - lastKeepAlive > 1500) {
                lastKeepAlive = now;
                send(plainFrame(Protocol::MessageType::KeepAlive, {0}));
            }
            if (switching && now - lastSwitch >= switchMillis) {
                lastSwitch = now;
                small = !small;
                send(small ? plainFrame(Protocol::MessageType::SetClientPrefs, {1, 1})
                           : plainFrame(Protocol::MessageType::SetClientPrefs, {viewHorizontal, viewVertical}));
            }
            pollfd entry{static_cast<int>(socket), POLLIN, 0};
            if (poll(&entry, 1, 5) <= 0) continue;
            for (;;) {
                const ssize_t got = recv(static_cast<int>(socket), sink.data(), sink.size(), MSG_DONTWAIT);
                if (got == 0) {
                    ended.store(true);
                    return;
                }
                if (got < 0) break;
            }
        }
    }

    int index;
    bool switching;
    uint64_t socket = invalidSocket;
    std::atomic<bool> stopping{false}, ended{false};
    std::thread thread;
};

struct Figures {
    double peakMiB = 0;
    int lost = 0;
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
    // Accounts made here, approved.
    settings.allowRegisterRequests = true;
    settings.autoApproveRegisterRequests = true;
    UserDB users("server/users.db");
    users.create();
    for (int i = 0; i < players; ++i) users.createUser(nameOf(i), "pw", false);
}

// kelmorvane-server (beside this program) in a fresh folder on a free port; killed with the object.
class ServerProgram {
public:
    explicit ServerProgram(int players) {
        namespace fs = std::filesystem;
        folder = fs::temp_directory_path() / joined("kelmorvane-bench-views-", static_cast<int>(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "server");
        const fs::path previous = fs::current_path();
        fs::current_path(folder);
        makeServerFolder(players);
        fs::current_path(previous);
        std::string error;
        uint64_t probe = openListeningSocket("127.0.0.1", 0, error);
        port = getSocketLocalPort(probe);
        closeSocket(probe);
        std::ofstream((folder / "kelmorvane-server.conf").string())
            << "serverPort=" << port << "\nhorizontalViewDistance=" << int(viewHorizontal)
            << "\nverticalViewDistance=" << int(viewVertical) << "\n";
        const std::string program = (fs::read_symlink("/proc/self/exe").parent_path() / "kelmorvane-server").string();
        pid = fork();
        if (pid == 0) {
            if (chdir(folder.c_str()) != 0) _exit(127);
            int quiet = open("/dev/null", O_RDWR);
            dup2(quiet, 0);
            dup2(quiet, 1);
            dup2(quiet, 2);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        const uint64_t until = platform::steadyMillis() + 60000;
        while (fileText((folder / "kelmorvane-server.log").string()).find("World initialization complete.") ==
                   std::string::npos &&
               platform::steadyMillis() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ~ServerProgram() {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        std::filesystem::remove_all(folder);
    }
    std::string address() const { return joined("127.0.0.1:", port); }

    std::filesystem::path folder;
    uint16_t port = 0;
    pid_t pid = -1;
};

Figures runWith(int count, bool switching) {
    Figures figures;
    ServerProgram server(count);
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < count; ++i) {
        clients.push_back(std::make_unique<Client>(i, switching));
        if (!clients.back()->logIn(server.address())) std::fprintf(stderr, "%s: no login\n", nameOf(i).c_str());
    }
    const uint64_t until = platform::steadyMillis() + runMillis;
    while (platform::steadyMillis() < until) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The kernel's own peak of the server process, its whole life.
    figures.peakMiB = statusKilobytes(server.pid, "VmHWM:") / 1024.0;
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
