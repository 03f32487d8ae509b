// The dedicated server's step under simulated players over loopback. The
// server's world (a flat world in a fresh folder) runs on this thread as the
// server loop runs it: it waits for queued work or the next 16 ms boundary,
// takes the queued messages, and steps. Each simulated player is a thread
// with a real connection, logged in with a password, that sends its state
// every 16 ms as a client does: walking back and forth, now and then
// standing still and digging the floor ahead, chatting every few seconds,
// with a keep-alive every 1.5 s; it reads whatever the server sends and
// counts the bytes. The players stand crowded (3 blocks apart, every one in
// every other's view) or spread out (48 blocks apart: each sees only its
// neighbours). For 1, 10 and 100 crowded players and 10 and 100 spread-out
// ones: the step time (the queued messages taken before a step and the step
// itself) as median, 99th percentile and largest, the same in the step
// thread's CPU time (what the wall time adds to it is time the thread waited
// for a core), the passes of the loop per step (and those that found no
// queued work), the other players in a player's view, the bytes the server
// sent per player per second in a phase where everyone only walks, and how
// far from where the server has them a real client draws the players it
// sees meanwhile: one more client, standing among the players, steps its
// remote world on the server's thread, and before each step its copy of
// each player in its view is measured against the server's player as the
// previous step left it (mean, 99th percentile and largest, in blocks). The
// last line: "ratios: step_p99=<x> bytes_per_player=<y>", x the
// 99th-percentile step at 100 crowded players over the 16 ms step (goal: at
// most 0.25), y the bytes per player per second at 100 crowded players while
// walking.
//
// Real players' clients run on other machines: where the benchmark may use
// two cores or more, the server's threads (the step, its connections' threads
// and the worker pool) keep the first half of them, rounded up, and the
// simulated players' threads the rest, so that a hundred client threads do
// not take the step's cores from it.
//
// Before that line, the server program (kelmorvane-server beside this one)
// under hostile clients, five runs each, medians with their spread: 300
// wrong-password logins whose last bytes come together, with the server's
// peak memory (goal: under 500 MB), its CPU time, the time until every one
// is answered or refused, and a normal client's login started meanwhile
// (goal: under 2 s); and 1,100 connections held open that never greet,
// under a limit of 1,024 descriptors, with the server's CPU while they are
// held (goal: under 5% of a core) and a ping once they have closed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "World/Chunk.h"
#include "blocks/BlockRegistry.h"
#include "core/Async.h"
#include "core/KelmorvaneSession.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "entities/Player.h"
#include "net/ClientLogin.h"
#include "net/Frame.h"
#include "net/PasswordAuthenticator.h"
#include "net/RemoteWorld.h"
#include "net/Server.h"
#include "net/ServerHandshake.h"
#include "net/ServerWorld.h"
#include "net/Socket.h"
#include "net/UserDB.h"
#include "platform/Clock.h"
#include "platform/Process.h"
#include "support/HeldChunkWindow.h"
#include "support/ProcessFigures.h"
#include "support/ScratchFolder.h"
#include "support/ServerBench.h"
#include "support/ServerFolder.h"
#include "support/ServerListener.h"
#include "support/ServerProgram.h"
#include "support/SimulatedClient.h"
#include "support/WorkingFolder.h"
#include "worldgen/WorldType.h"
#include "worldgen/WorldTypeRegistry.h"

namespace {

using namespace benchutil;

constexpr int walkOnlySeconds = 4;
constexpr int mixedSeconds = 6;
constexpr int warmUpSeconds = 3;
// The longest wait for every view's chunks before the measured phases.
constexpr int chunkWaitSeconds = 60;
// The players' view distances (chunks horizontally and vertically).
constexpr uint8_t viewHorizontal = 4, viewVertical = 2;

std::vector<uint8_t> entityFrame(uint64_t id, const void* message, size_t size) {
    std::vector<uint8_t> payload(8 + size);
    std::memcpy(payload.data(), &id, 8);
    std::memcpy(payload.data() + 8, message, size);
    return plainFrame(Protocol::MessageType::EntityMessage, std::move(payload));
}

// Crowded: everyone within everyone's view; spread out: 48 blocks apart,
// beyond the view of those two places away.
enum class Layout { Crowded, Spread };

double spacingOf(Layout layout) { return layout == Layout::Crowded ? 3.0 : 48.0; }

// Ten to a row.
fixed3 startOf(int index, Layout layout) {
    const double spacing = spacingOf(layout);
    return {fixed(0.5 + (index % 10) * spacing), fixed(0.5 + (index / 10) * spacing), fixed(0)};
}

// The watching client: amid the players, half a row off their middle.
fixed3 watcherSpot(int count, Layout layout) {
    const double spacing = spacingOf(layout);
    const int columns = std::min(count, 10), rows = (count + 9) / 10;
    return {fixed(0.5 + (columns - 1) * spacing / 2), fixed(0.5 + (rows - 1) * spacing / 2 + spacing / 2), fixed(0)};
}

double distanceOf(const fixed3& a, const fixed3& b) {
    const double dx = double(a.x - b.x), dy = double(a.y - b.y), dz = double(a.z - b.z);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool boxHolds(const BoundingBox<cint<int>>& box, const fixed3& p) {
    auto within = [](double v, cint<int> low, cint<int> high) { return v >= int(low) && v < int(high); };
    return within(double(p.x), box.minX, box.maxX) && within(double(p.y), box.minY, box.maxY) &&
           within(double(p.z), box.minZ, box.maxZ);
}

// One simulated player on its own thread.
class SimulatedPlayer {
public:
    SimulatedPlayer(int index, fixed3 start, std::string address)
        : index(index), start(start), address(std::move(address)), client(playerName(index), joined("player ", index)) {}

    bool logIn() { return client.logIn(address, [this] { run(); }); }
    void stop() { client.stop(); }
    std::atomic<uint64_t> bytesRead{0};
    // While set, the player only walks.
    static std::atomic<bool> walkOnly;

private:
    void send(const std::vector<uint8_t>& bytes) { client.send(bytes); }
    void run() {
        send(plainFrame(Protocol::MessageType::SetClientPrefs, {viewHorizontal, viewVertical}));
        const uint64_t id = client.playerId();
        std::vector<char> sink(1 << 16);
        uint64_t next = platform::steadyMillis(), step = 0, lastKeepAlive = next;
        while (!client.stopping()) {
            const uint64_t now = platform::steadyMillis();
            if (now < next) {
                pollfd entry{static_cast<int>(client.connection()), POLLIN, 0};
                poll(&entry, 1, static_cast<int>(next - now));
                client.drain(sink, &bytesRead);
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
    fixed3 start;
    std::string address;
    SimulatedClient client;
};
std::atomic<bool> SimulatedPlayer::walkOnly{true};

using benchutil::HeldChunkWindow;

// Where the server has each connected player, by id.
using Positions = std::vector<std::pair<uint64_t, fixed3>>;

Positions positionsOf(ServerWorld& world) {
    Positions out;
    for (const std::string& name : world.getPlayerNames())
        if (auto player = world.getPlayer(name)) out.emplace_back(player->getId(), player->getPosition());
    return out;
}

// A real client's remote world, stepped on the server's thread: it stands
// still and draws the others as the server tells it of them.
class Watcher {
public:
    // Logs in on the calling thread.
    bool logIn(const std::string& address) {
        PasswordAuthenticator authenticator("watcher", "pw");
        outcome = connectToServer(address, authenticator);
        if (outcome.kind != LoginOutcome::Kind::Connected) std::fprintf(stderr, "watcher: %s\n", outcome.text.c_str());
        return outcome.kind == LoginOutcome::Kind::Connected;
    }
    // On the world's thread, once logged in.
    void start() {
        world = std::make_shared<RemoteWorld>(outcome.connection);
        world->setChunkWindow(std::make_unique<HeldChunkWindow>(*world));
    }
    bool started() const { return world != nullptr; }
    bool holdsItsChunks() const { return world && world->getOurPlayer() && world->getOurPlayer()->areChunksLoaded(); }
    // Takes what arrived; then, when measuring, how far each copy of a
    // player in view lies from where the server has it.
    void observe(const Positions& truth, std::vector<double>& errors) {
        world->fastUpdate();
        const uint64_t own = outcome.connection.playerId;
        const BoundingBox<cint<int>>& box = world->getVisibleChunkBox();
        for (const auto& [id, at] : truth) {
            if (id == own || !boxHolds(box, at)) continue;
            if (auto copy = std::dynamic_pointer_cast<Player>(world->getEntity(id)))
                errors.push_back(distanceOf(copy->getPosition(), at));
        }
    }
    void step() { world->update(); }
    // Logs out; the server's queue is served meanwhile by `serve`.
    void close(const std::function<void()>& serve) {
        if (!world) return;
        world->beginClosing();
        world->close();
        const uint64_t deadline = platform::steadyMillis() + 30000;
        while (!world->isShutdownReady() && platform::steadyMillis() < deadline) serve();
        world.reset();
    }

private:
    LoginOutcome outcome;
    std::shared_ptr<RemoteWorld> world;
};

struct Figures {
    double median = 0, p99 = 0, max = 0;
    double cpuMedian = 0, cpuP99 = 0;
    double passesPerStep = 0, idlePassesPerStep = 0;
    double bytesPerPlayerSecond = 0;
    double othersInView = 0;
    double errorMean = 0, errorP99 = 0, errorMax = 0;
};

// In the working folder: a flat world (grass on dirt on stone, the surface
// at z = 0) and the user database with the players p0, p1 ... ("pw").
void makeServerFolder(UserDB& users, int players) {
    WorldType* flat = worldTypeRegistry.getByID("main:flat");
    std::string layers[] = {"main:grass*1", "main:dirt*3", "main:stone"};
    makeWorldStore("main:flat", *flat->parseSettingsFromCmdArgs(layers, 3));
    users.create();
    approveNewAccounts();
    createPlayers(users, players);
    users.createUser("watcher", "pw", false);
}

// Whether the chunks of every connected player's view box have loaded.
bool viewsLoaded(ServerWorld& world) {
    for (const std::string& name : world.getPlayerNames()) {
        auto player = world.getPlayer(name);
        if (!player) continue;
        const BoundingBox<cint<int>> box = player->getViewBox();
        for (int x = box.minX; x < int(box.maxX); x += 16)
            for (int y = box.minY; y < int(box.maxY); y += 16)
                for (int z = box.minZ; z < int(box.maxZ); z += 16) {
                    std::shared_ptr<Chunk> chunk = world.getChunk({x, y, z});
                    if (!chunk || chunk->isLoading()) return false;
                }
    }
    return true;
}

// The other players in each player's view, on average.
double othersInView(ServerWorld& world) {
    const std::vector<std::string> names = world.getPlayerNames();
    uint64_t seen = 0;
    for (const std::string& name : names) {
        auto player = world.getPlayer(name);
        const BoundingBox<cint<int>> box = player->getViewBox();
        for (const std::string& other : names)
            if (other != name && boxHolds(box, world.getPlayer(other)->getPosition())) ++seen;
    }
    return names.empty() ? 0 : double(seen) / double(names.size());
}

// One run with `count` players in a fresh server folder.
Figures runWith(int count, Layout layout) {
    const ScratchFolder folder("kelmorvane-bench-server-");
    const WorkingFolder inFolder(folder.path());
    Figures figures;
    {
        makeServerFolder(userDB, count);

        auto world = openServerWorld();
        {
            std::map<std::string, std::vector<uint8_t>> records;
            for (int i = 0; i <= count; ++i) {
                const std::string name = i < count ? playerName(i) : "watcher";
                Player player(*world, "main:player", 1000000 + i, name);
                player.setPosition(i < count ? startOf(i, layout) : watcherSpot(count, layout));
                player.setViewDistancePreferences(viewHorizontal, viewVertical);
                player.serializeState(records[ServerWorld::recordName(name)]);
            }
            world->getStore().update(records, 0);
        }
        ServerListener listener;
        const std::string address = listener.address();

        std::vector<std::unique_ptr<SimulatedPlayer>> players;
        for (int i = 0; i < count; ++i)
            players.push_back(std::make_unique<SimulatedPlayer>(i, startOf(i, layout), address));
        Watcher watcher;
        Positions truth;
        std::vector<double> errors;
        bool measureErrors = false;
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
                    // What the last step sent has arrived unless this step catches up.
                    if (watcher.started()) {
                        std::vector<double> seen;
                        watcher.observe(truth, seen);
                        if (measureErrors && i == 0) errors.insert(errors.end(), seen.begin(), seen.end());
                        watcher.step();
                    }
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
                    if (watcher.started()) truth = positionsOf(*world);
                }
                nextDue = now / stepMillis * stepMillis + stepMillis;
                last = now;
            }
        };
        // Logins run on their threads while the server serves them.
        std::atomic<bool> connected{false};
        bool watching = false;
        std::thread connecting([&] {
            runOn(playerCores);
            for (auto& player : players)
                if (player->logIn()) ++loggedIn;
            watching = watcher.logIn(address);
            connected.store(true);
        });
        while (!connected.load()) serve(platform::steadyMillis() + 50, false);
        connecting.join();
        if (loggedIn.load() != count) std::fprintf(stderr, "only %d of %d players logged in\n", loggedIn.load(), count);
        if (watching) watcher.start();
        SimulatedPlayer::walkOnly.store(true);
        serve(platform::steadyMillis() + warmUpSeconds * 1000, false);
        // Every view's chunks loaded and sent: the measured bytes are the players'.
        const uint64_t waitEnd = platform::steadyMillis() + chunkWaitSeconds * 1000;
        while ((!viewsLoaded(*world) || (watching && !watcher.holdsItsChunks())) && platform::steadyMillis() < waitEnd)
            serve(platform::steadyMillis() + 250, false);
        serve(platform::steadyMillis() + 1000, false);
        figures.othersInView = othersInView(*world);
        uint64_t before = 0;
        for (auto& p : players) before += p->bytesRead.load();
        const uint64_t walkStart = platform::steadyMillis();
        measureErrors = true;
        serve(walkStart + walkOnlySeconds * 1000, true);
        measureErrors = false;
        uint64_t after = 0;
        for (auto& p : players) after += p->bytesRead.load();
        const double seconds = double(platform::steadyMillis() - walkStart) / 1000.0;
        figures.bytesPerPlayerSecond = double(after - before) / std::max(1, count) / seconds;
        SimulatedPlayer::walkOnly.store(false);
        serve(platform::steadyMillis() + mixedSeconds * 1000, true);

        for (auto& p : players) p->stop();
        watcher.close([&] {
            serverCommandQueue.processQueuedCommands(*world);
            serverCommandQueue.waitForCommandsFor(std::chrono::milliseconds(stepMillis));
        });
        listener.close();
        closeServerWorld(world);
        figures.median = percentile(steps, 0.5);
        figures.p99 = percentile(steps, 0.99);
        figures.max = steps.empty() ? 0 : *std::max_element(steps.begin(), steps.end());
        figures.cpuMedian = percentile(cpuSteps, 0.5);
        figures.cpuP99 = percentile(cpuSteps, 0.99);
        figures.passesPerStep = steps.empty() ? 0 : double(measuredPasses) / double(steps.size());
        figures.idlePassesPerStep = steps.empty() ? 0 : double(measuredIdle) / double(steps.size());
        if (!errors.empty()) {
            double sum = 0;
            for (double e : errors) sum += e;
            figures.errorMean = sum / double(errors.size());
            figures.errorP99 = percentile(errors, 0.99);
            figures.errorMax = *std::max_element(errors.begin(), errors.end());
        }
    }
    return figures;
}


// The server program as strangers meet it ----------------------------------------

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// kelmorvane-server with alice ("pw") and p0 ... p9, with at most
// `openFiles` descriptors.
ServerProgram::Setup hostileServer(rlim_t openFiles) {
    return {.folderPrefix = "kelmorvane-bench-server-program-",
            .prepare =
                [] {
                    // Closed again before the server opens it.
                    UserDB users("server/users.db");
                    makeServerFolder(users, 10);
                    users.createUser("alice", "pw", false);
                },
            .settings = {},
            .readyLine = "World initialization complete.",
            .openFiles = openFiles};
}

std::vector<uint8_t> greetingWith(uint8_t code) {
    Protocol::GreetingHeader greeting(code);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&greeting);
    return std::vector<uint8_t>(bytes, bytes + sizeof greeting);
}

// Milliseconds until a ping is answered, retried for up to ten seconds; -1 when none was.
double pingMillis(const std::string& address) {
    const auto start = std::chrono::steady_clock::now();
    while (secondsSince(start) < 10) {
        std::string error;
        uint64_t socket = connectSocket(address, error);
        char answer[8 + 32];
        bool answered = socket != invalidSocket && writeAll(socket, greetingWith(0)) &&
                        readSocket(socket, answer, sizeof answer);
        closeSocket(socket);
        if (answered) return secondsSince(start) * 1000;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

// Values of the runs as "median [least-most]".
struct Spread {
    std::vector<double> values;
    std::string text(const char* format) const {
        auto one = [&](double value) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, format, value);
            return std::string(buffer);
        };
        return one(percentile(values, 0.5)) + " [" + one(*std::min_element(values.begin(), values.end())) + "-" +
               one(*std::max_element(values.begin(), values.end())) + "]";
    }
};

constexpr int hostileRuns = 5;

// 300 wrong-password logins (half of them for unknown names) whose last
// bytes come together, and a normal login started as they are sent.
void loginFlood() {
    const ServerProgram server(hostileServer(1024));
    const std::string address = server.address();
    Spread wave, cpu, normal, peak;
    int normalFailed = 0, answered = 0, refused = 0;
    for (int run = 0; run < hostileRuns; ++run) {
        std::vector<uint64_t> sockets;
        std::vector<uint8_t> last;
        for (int i = 0; i < 300; ++i) {
            std::string error;
            uint64_t socket = connectSocket(address, error);
            if (socket == invalidSocket) continue;
            const std::string name = i % 2 ? "alice" : joined("nobody", i);
            const std::string password = "wrong password";
            std::vector<uint8_t> bytes = greetingWith(1);
            bytes.insert(bytes.end(), {2, uint8_t(name.size() + password.size() + 1), uint8_t(name.size())});
            bytes.insert(bytes.end(), name.begin(), name.end());
            bytes.insert(bytes.end(), password.begin(), password.end());
            last.push_back(bytes.back());
            bytes.pop_back();
            writeAll(socket, bytes);
            sockets.push_back(socket);
        }
        const double cpuBefore = cpuSecondsOf(server.pid());
        const auto start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < sockets.size(); ++i) writeAll(sockets[i], {last[i]});
        std::thread client([&] {
            // Once the burst has come, while its logins are being hashed.
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            const auto begin = std::chrono::steady_clock::now();
            PasswordAuthenticator authenticator("alice", "pw");
            LoginOutcome outcome = connectToServer(address, authenticator);
            if (outcome.kind == LoginOutcome::Kind::Connected) {
                normal.values.push_back(secondsSince(begin) * 1000);
                logOutAndClose(outcome.connection.socket);
            } else {
                ++normalFailed;
                std::fprintf(stderr, "normal login: %s\n", outcome.text.c_str());
            }
        });
        for (uint64_t socket : sockets) {
            Protocol::GreetingHeader answer;
            if (readSocket(socket, reinterpret_cast<char*>(&answer), sizeof answer))
                ++answered;
            else
                ++refused;
            closeSocket(socket);
        }
        wave.values.push_back(secondsSince(start) * 1000);
        client.join();
        cpu.values.push_back(cpuSecondsOf(server.pid()) - cpuBefore);
        peak.values.push_back(statusMegabytes(server.pid(), "VmHWM:"));
        // The normal player's logout has been taken before the next run.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    std::printf("  300 wrong-password logins at once: server peak memory %s MB, over in %s ms, server CPU %s s;\n"
                "    answered %d, refused as busy %d (all runs); a normal login started 250 ms after them %s ms (%d "
                "failed)\n",
                peak.text("%.0f").c_str(), wave.text("%.0f").c_str(), cpu.text("%.2f").c_str(), answered, refused,
                normal.values.empty() ? "-" : normal.text("%.0f").c_str(), normalFailed);
}

// 1,100 connections that never greet, held against a server limited to
// 1,024 descriptors; then a ping once they have closed.
void heldConnections() {
    const ServerProgram server(hostileServer(1024));
    const std::string address = server.address();
    Spread cpu, ping;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(server.port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int run = 0; run < hostileRuns; ++run) {
        // Connections started without waiting for them: those the backlog
        // cannot take yet are tried again by the system.
        std::vector<int> held;
        for (int i = 0; i < 1100; ++i) {
            int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0) break;
            ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
            held.push_back(fd);
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const double before = cpuSecondsOf(server.pid());
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        cpu.values.push_back((cpuSecondsOf(server.pid()) - before) / secondsSince(start) * 100);
        for (int fd : held) ::close(fd);
        ping.values.push_back(pingMillis(address));
    }
    std::printf("  1100 connections held that never greet (1024 descriptors): server CPU %s%% of a core;\n"
                "    a ping once they close answered in %s ms\n",
                cpu.text("%.1f").c_str(), ping.text("%.0f").c_str());
}

} // namespace

int main() {
    startServerProcess("kelmorvane-bench-server.log");
    // The server's view distances are the players' own.
    settings.horizontalViewDistance = viewHorizontal;
    settings.verticalViewDistance = viewVertical;
    std::printf("server step (ms, queued messages and the step; wall and the step thread's CPU), loop passes per step,\n"
                "other players in a player's view, bytes sent per player per second while walking, and how far\n"
                "(blocks) a watching client draws the players it sees from where the server has them\n");
    std::printf("%8s %8s %9s %9s %9s %10s %9s %7s %7s %7s %15s %8s %8s %8s\n", "players", "layout", "median", "p99",
                "max", "cpu median", "cpu p99", "passes", "idle", "in view", "bytes/player/s", "err mean", "err p99",
                "err max");
    Figures at100;
    const std::pair<int, Layout> runs[] = {
        {1, Layout::Crowded}, {10, Layout::Crowded}, {100, Layout::Crowded}, {10, Layout::Spread}, {100, Layout::Spread}};
    for (const auto& [count, layout] : runs) {
        Figures f = runWith(count, layout);
        std::printf("%8d %8s %9.3f %9.3f %9.3f %10.3f %9.3f %7.1f %7.1f %7.1f %15.0f %8.3f %8.3f %8.3f\n", count,
                    layout == Layout::Crowded ? "crowded" : "spread", f.median, f.p99, f.max, f.cpuMedian, f.cpuP99,
                    f.passesPerStep, f.idlePassesPerStep, f.othersInView, f.bytesPerPlayerSecond, f.errorMean,
                    f.errorP99, f.errorMax);
        std::fflush(stdout);
        if (count == 100 && layout == Layout::Crowded) at100 = f;
    }
    // The clients' side holds 1,100 connections and more.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = std::max<rlim_t>(files.rlim_cur, std::min<rlim_t>(files.rlim_max, 4096));
    setrlimit(RLIMIT_NOFILE, &files);
    // The server program runs in a process of its own: everything on every core again.
    runOn(allCores);
    std::printf("the server program under hostile clients, %d runs each: medians [least-most]\n", hostileRuns);
    loginFlood();
    std::fflush(stdout);
    heldConnections();
    std::fflush(stdout);
    std::printf("ratios: step_p99=%.3f bytes_per_player=%.0f\n", at100.p99 / double(stepMillis),
                at100.bytesPerPlayerSecond);
    return 0;
}
