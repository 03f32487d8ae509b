#pragma once
// The dedicated server as a program of its own for tests: set up in a fresh
// folder with "--init" and answers piped to it, started on 127.0.0.1 on a
// free port, stopped with a signal by the test itself. And the client side
// run in the test's process: the catalogue the server has, and a remote
// world logged in over a real socket that the test steps as the in-game
// screen would, with a window that keeps the announced chunks and nothing
// to draw.
#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "World/IChunkWindow.h"
#include "World/WorldView.h"
#include "blocks/BlockRegistry.h"
#include "controllers/ControllerRegistry.h"
#include "content/FluidRegistry.h"
#include "core/Settings.h"
#include "entities/EntityRegistry.h"
#include "entities/Player.h"
#include "items/ItemRegistry.h"
#include "net/ClientLogin.h"
#include "net/PasswordAuthenticator.h"
#include "net/RemoteWorld.h"
#include "net/Socket.h"
#include "platform/Clock.h"
#include "support/TestUtil.h"

namespace testutil {

// A port of 127.0.0.1 kept for a server the test starts later. A port that
// is only probed and let go can be taken meanwhile by any process's outgoing
// connection (it lies in the range those are given) or by another test's
// probe. Held bound but not listening, with SO_REUSEADDR like the server's
// own socket, it is skipped by both, yet the server binds and listens on it.
class ReservedLoopbackPort {
public:
    ReservedLoopbackPort() {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) throw std::runtime_error("no socket to reserve a port with");
        int on = 1;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
            bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            ::close(fd);
            throw std::runtime_error("no loopback port to reserve");
        }
        port = ntohs(address.sin_port);
    }
    ~ReservedLoopbackPort() { ::close(fd); }
    ReservedLoopbackPort(const ReservedLoopbackPort&) = delete;
    ReservedLoopbackPort& operator=(const ReservedLoopbackPort&) = delete;

    uint16_t get() const { return port; }

private:
    int fd = -1;
    uint16_t port = 0;
};

// In a child between fork and exec: becomes the user and group `user` and
// keeps, of root's rights, those to read, write and search every file and
// nothing else, across the exec (the checkout may lie in a folder only its
// owner can enter). False when the process may not: it is not root.
inline bool becomeUserWithFileAccess(uid_t user) {
    if (prctl(PR_SET_KEEPCAPS, 1, 0, 0, 0) != 0 || setgroups(0, nullptr) != 0 ||
        setresgid(user, user, user) != 0 || setresuid(user, user, user) != 0)
        return false;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[2]{};
    caps[0].effective = caps[0].permitted = caps[0].inheritable =
        (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    // Ambient rights are the ones an ordinary program keeps over exec.
    return syscall(SYS_capset, &header, caps) == 0 &&
           prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, CAP_DAC_OVERRIDE, 0, 0) == 0 &&
           prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, CAP_DAC_READ_SEARCH, 0, 0) == 0;
}

// One run of kelmorvane-server in `dir` (which holds its settings and files),
// with at most `openFiles` descriptors when that is not 0, and as the user
// and group `user` with access to every file when that is not 0
// (becomeUserWithFileAccess).
class ServerProcess {
public:
    ServerProcess(std::string dir, rlim_t openFiles = 0, uid_t user = 0) : dir(std::move(dir)) {
        std::string path = builtProgram("kelmorvane-server");
        std::string outPath = this->dir + "/server.out";
        // The log of an earlier run is not taken for this one's.
        std::filesystem::remove(this->dir + "/kelmorvane-server.log");
        pid = fork();
        if (pid < 0) throw std::runtime_error("fork failed");
        if (pid == 0) {
            if (chdir(this->dir.c_str()) != 0) _exit(127);
            int in = open("/dev/null", O_RDONLY);
            int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            dup2(in, 0);
            dup2(out, 1);
            dup2(out, 2);
            if (openFiles != 0) {
                rlimit limit{openFiles, openFiles};
                if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(126);
            }
            if (user != 0 && !becomeUserWithFileAccess(user)) _exit(125);
            execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~ServerProcess() {
        // One that has ended and was reaped is not signalled: its id may be another's by now.
        if (pid > 0 && !ended) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        // The server's side of a failure (every run in this folder so far): the folder goes with the test.
        if (::testing::Test::HasFailure())
            std::cout << "---- the server's output\n" << readFile(dir + "/server.out") << "----" << std::endl;
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    std::string log() const { return readFile(dir + "/kelmorvane-server.log"); }
    // Waits until the log holds the text (or the process ended): true when it does.
    bool waitForLog(const std::string& text, int seconds = 120) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            if (log().find(text) != std::string::npos) return true;
            if (pid > 0 && waitpid(pid, &endStatus, WNOHANG) == pid) {
                // Ended by itself: stop() tells how.
                ended = true;
                return log().find(text) != std::string::npos;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Sends the signal and waits for the end; the exit code, or -1 when it
    // ended by a signal or did not end within two minutes (then it is killed).
    // A process that has already ended is only asked how.
    int stop(int signal = SIGTERM) {
        if (ended) {
            pid = -1;
            return WIFEXITED(endStatus) ? WEXITSTATUS(endStatus) : -1;
        }
        kill(pid, signal);
        int status = 0;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                pid = -1;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    pid_t getPid() const { return pid; }

private:
    std::string dir;
    pid_t pid = -1;
    bool ended = false;
    int endStatus = 0;
};

// The registries a client has when it plays a real server's world, with the
// blocks' collision boxes as the server loads them. What this registers it
// empties again at the end; what earlier tests registered stays theirs.
struct ClientCatalogue {
    bool ownFluids = fluidRegistry.getTotalFluids() == 0;
    bool ownBlocks = !blockRegistry.isValidBlock("main:dirt");
    bool ownItems = itemRegistry.getItemByName("main:block") == nullptr;

    ClientCatalogue() {
        if (ownFluids) fluidRegistry.registerAllFluids();
        if (ownBlocks) blockRegistry.registerAllBlocks();
        if (ownItems) itemRegistry.registerAllItems();
        entityRegistry.registerAllEntities();
        controllerRegistry.registerAllControllers();
        blockRegistry.loadBoxesOnServer();
    }
    ~ClientCatalogue() {
        if (ownItems) itemRegistry.shutdown();
        if (ownBlocks) blockRegistry.shutdown();
        if (ownFluids) fluidRegistry.shutdown();
    }
    ClientCatalogue(const ClientCatalogue&) = delete;
    ClientCatalogue& operator=(const ClientCatalogue&) = delete;
};

// Keeps the chunks of the box the server announced, as the client's chunk
// window does, and shows nothing.
class HeldChunkWindow : public IChunkWindow {
public:
    explicit HeldChunkWindow(World& world) : view(world) {}
    std::shared_ptr<IChunkEncoder> createEncoder(std::shared_ptr<Chunk>) override { return nullptr; }
    void submitGeneratedChunk(std::shared_ptr<Chunk>) override {}
    void submitReceivedChunk(std::shared_ptr<Chunk>) override {}
    void setVisibleBox(const BoundingBox<cint<int>>& box) override {
        static const World::ChunkCallback nothing = [](Chunk&) {};
        view.setRetainBox(box, nothing, nothing);
    }

private:
    WorldView view;
};

// A fresh folder for a server program, with a loopback port kept for it;
// `writeSettings` writes its settings file: that port, open registrations
// that need no approval, and the lines given.
struct ServerFolderBase {
    TempDir dir;
    std::string path = dir.path().string();
    ReservedLoopbackPort reserved;
    uint16_t port = reserved.get();

    void writeSettings(const std::string& more = "") const {
        writeFile(path + "/kelmorvane-server.conf", "serverPort=" + std::to_string(port) +
                                                        "\nallowRegisterRequests=yes\nautoApproveRegisterRequests=yes\n" +
                                                        more);
    }
    std::string address() const { return "127.0.0.1:" + std::to_string(port); }
};

// The client's view distances for a test, put back after it.
struct ClientView {
    int horizontal = settings.horizontalViewDistance, vertical = settings.verticalViewDistance;
    ClientView(int newHorizontal, int newVertical) {
        settings.horizontalViewDistance = newHorizontal;
        settings.verticalViewDistance = newVertical;
    }
    ~ClientView() {
        settings.horizontalViewDistance = horizontal;
        settings.verticalViewDistance = vertical;
    }
    ClientView(const ClientView&) = delete;
    ClientView& operator=(const ClientView&) = delete;
};

// A client logged in to the server at the address, stepped by the test.
// `makeWorld`, when given, makes the remote world (of a class of the test's own).
class HeadlessClient {
public:
    using WorldMaker = std::function<std::shared_ptr<RemoteWorld>(const RemoteWorld::ConnectionData&)>;
    HeadlessClient(const std::string& address, const std::string& name, const std::string& password,
                   const WorldMaker& makeWorld = {}) {
        PasswordAuthenticator authenticator(name, password);
        outcome = connectToServer(address, authenticator);
        if (outcome.kind != LoginOutcome::Kind::Connected) return;
        world = makeWorld ? makeWorld(outcome.connection) : std::make_shared<RemoteWorld>(outcome.connection);
        world->setChunkWindow(std::make_unique<HeldChunkWindow>(*world));
        player = world->getOurPlayer();
        nextStep = platform::steadyMillis();
    }
    ~HeadlessClient() {
        if (!world) return;
        world->beginClosing();
        world->close();
        // The server closes the connection once it has the log-out.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!world->isShutdownReady() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        player.reset();
        world.reset();
    }
    HeadlessClient(const HeadlessClient&) = delete;
    HeadlessClient& operator=(const HeadlessClient&) = delete;

    bool connected() const { return world != nullptr; }
    // One frame: the server's messages, then the steps that are due.
    void pump() {
        world->fastUpdate();
        uint64_t now = platform::steadyMillis();
        for (int n = 0; now >= nextStep && n < 16; ++n, nextStep += 16) world->update();
        if (now >= nextStep) nextStep = now + 16;
    }

    LoginOutcome outcome;
    std::shared_ptr<RemoteWorld> world;
    std::shared_ptr<Player> player;

private:
    uint64_t nextStep = 0;
};

// Steps the clients every few milliseconds until the condition holds or the
// time is up; true when it held.
inline bool pumpUntil(const std::vector<HeadlessClient*>& clients, const std::function<bool()>& condition,
                      int seconds = 60) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        for (HeadlessClient* client : clients)
            if (client->connected()) client->pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    return true;
}

} // namespace testutil
