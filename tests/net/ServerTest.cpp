// The dedicated server as a program: set up with "--init" from piped
// answers, started on 127.0.0.1, played by two clients over real sockets
// (walking, digging, placing, chat, the administrator kicking the other),
// stopped with SIGTERM and started again with everything kept; and the same
// while a hostile connection floods it with random and out-of-order frames.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <tuple>

#include "blocks/Block.h"
#include "entities/ItemEntity.h"
#include "items/BlockItem.h"
#include "net/Frame.h"
#include "net/UserDB.h"
#include "panels/ModPanelController.h"
#include "storage/AtomicDataStore.h"
#include "support/ServerFolder.h"
#include "support/ServerProcess.h"
#include "support/StoreCheck.h"

namespace server_test {

using testutil::HeadlessClient;
using testutil::pumpUntil;
using testutil::ServerProcess;

using testutil::ServerFolder;

constexpr const char* worldFile = ServerFolder::worldFile;

// View distances small enough for a test: the server sends 5 x 5 x 3 chunks.
struct SmallView : testutil::ClientView {
    SmallView() : ClientView(2, 1) {}
};

double distance(const fixed3& a, const fixed3& b) {
    double dx = double(a.x - b.x), dy = double(a.y - b.y), dz = double(a.z - b.z);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

std::string blockNameAt(World& world, const World::Position& at) {
    Block* block = world.getBlockAt(at);
    return block ? block->getName() : "";
}

bool chatHas(const Player& player, const std::string& text) {
    for (const Player::ChatEntry& entry : player.getChatLog())
        if (entry.text == text) return true;
    return false;
}

// Both clients hold the chunks around them and stand on the ground.
void settle(HeadlessClient& a, HeadlessClient& b) {
    ASSERT_TRUE(pumpUntil({&a, &b}, [&] {
        return a.player->areChunksLoaded() && b.player->areChunksLoaded() && a.player->isOnGround() &&
               b.player->isOnGround();
    })) << a.world->getFatalError() << b.world->getFatalError();
}

// Walks alice north for about a second; bob sees her arrive where she stopped.
void walkAndWatch(HeadlessClient& alice, HeadlessClient& bob) {
    const fixed3 start = alice.player->getPosition();
    alice.player->setYaw(0);
    alice.player->setPitch(0);
    Player::ControlFlags forward;
    forward += Player::ControlFlag::Forward;
    alice.player->setControlFlags(forward);
    ASSERT_TRUE(pumpUntil({&alice, &bob}, [&] { return distance(alice.player->getPosition(), start) > 3.0; }));
    alice.player->setControlFlags({});
    ASSERT_TRUE(pumpUntil({&alice, &bob}, [&] { const fixed3& v = alice.player->getVelocity();
        return std::fabs(double(v.x)) + std::fabs(double(v.y)) < 0.001; }));
    ASSERT_TRUE(pumpUntil({&alice, &bob}, [&] {
        auto seen = std::dynamic_pointer_cast<Player>(bob.world->getEntity(alice.player->getId()));
        return seen && distance(seen->getPosition(), alice.player->getPosition()) < 0.25;
    })) << "bob does not see alice where she stands";
}

TEST(ServerTest, TwoClientsPlayTogetherAndTheServerKeepsTheWorldAcrossARestart) {
    testutil::ClientCatalogue catalogue;
    ServerFolder folder;
    SmallView view;
    fixed3 leftAt(fixed(0), fixed(0), fixed(0));
    World::Position hole(0, 0, 0), placed(0, 0, 0);
    {
        ServerProcess server(folder.path);
        ASSERT_TRUE(server.waitForLog("World initialization complete.")) << server.log();

        RegistrationOutcome registered = registerOnServer(folder.address(), "bob", "pw");
        EXPECT_TRUE(registered.accepted) << registered.title << registered.text;

        HeadlessClient alice(folder.address(), "alice", "secret");
        ASSERT_TRUE(alice.connected()) << alice.outcome.text;
        HeadlessClient bob(folder.address(), "bob", "pw");
        ASSERT_TRUE(bob.connected()) << bob.outcome.text;
        ASSERT_TRUE(pumpUntil({&alice, &bob}, [&] { return bob.world->getEntity(alice.player->getId()) != nullptr; }));
        settle(alice, bob);

        walkAndWatch(alice, bob);

        // Alice digs the block ahead of her, below the surface's top: bob
        // receives its change; she places a block back into the hole.
        alice.player->setYaw(0);
        alice.player->setPitch(0.7f);
        World::BlockHit aim = alice.player->castReach(glm::dvec3(alice.player->getForwardVector()));
        ASSERT_TRUE(aim.hit);
        hole = aim.position;
        ASSERT_EQ(int(hole.z), -1);
        ASSERT_EQ(blockNameAt(*bob.world, hole), "main:grass");
        Player::ControlFlags dig;
        dig += Player::ControlFlag::Dig;
        alice.player->setControlFlags(dig);
        ASSERT_TRUE(pumpUntil({&alice, &bob}, [&] { return blockNameAt(*bob.world, hole) == "main:air"; }))
            << "the dug block stays for bob: " << blockNameAt(*bob.world, hole);
        // Crouching, she uses the held stack on the ground to her side (the
        // hole holds what the digging dropped).
        Player::ControlFlags crouch;
        crouch += Player::ControlFlag::Crouch;
        alice.player->setControlFlags(crouch);
        alice.player->setYaw(1.5708f);
        const uint64_t until = platform::steadyMillis() + 500;
        pumpUntil({&alice, &bob}, [&] { return platform::steadyMillis() > until; });
        World::BlockHit ground = alice.player->castReach(glm::dvec3(alice.player->getForwardVector()));
        ASSERT_TRUE(ground.hit);
        placed = ground.position + ground.side.out();
        ASSERT_EQ(blockNameAt(*bob.world, placed), "main:air");
        alice.player->onRightClick();
        ASSERT_TRUE(pumpUntil({&alice, &bob}, [&] { return blockNameAt(*bob.world, placed) == "main:dirt"; }))
            << "the placed block does not reach bob: " << blockNameAt(*bob.world, placed);
        // One dirt placed and the dirt the digging dropped picked up, in
        // either order: ten again, and no dropped stack left in her world.
        auto droppedStacks = [](World& world) {
            int count = 0;
            world.forEachEntity([&](std::shared_ptr<Entity> entity) { count += dynamic_cast<ItemEntity*>(entity.get()) != nullptr; });
            return count;
        };
        EXPECT_TRUE(pumpUntil({&alice, &bob}, [&] {
            return alice.player->inventory().getStackInSlot(0).getStackSize() == 10 && droppedStacks(*alice.world) == 0;
        })) << alice.player->inventory().getStackInSlot(0).getStackSize() << " in hand, " << droppedStacks(*alice.world)
            << " dropped stacks";
        alice.player->setControlFlags({});

        // Chat reaches both, the sender too.
        alice.player->sendChat("hello bob");
        EXPECT_TRUE(pumpUntil({&alice, &bob}, [&] {
            return chatHas(*alice.player, "<alice> hello bob") && chatHas(*bob.player, "<alice> hello bob");
        }));

        // Bob sees who is connected.
        EXPECT_TRUE(pumpUntil({&alice, &bob}, [&] { return bob.world->getPlayerNames().size() == 2; }));
        leftAt = alice.player->getPosition();

        // Alice, the administrator, kicks bob: he reads why and is gone for
        // her; she hears of it and plays on alone.
        alice.player->sendChat("/kick bob 'Time for bed.'");
        EXPECT_TRUE(pumpUntil({&alice, &bob}, [&] {
            return bob.world->getFatalError() == "You've been kicked from the server:\nTime for bed.";
        })) << bob.world->getFatalError();
        EXPECT_TRUE(pumpUntil({&alice}, [&] {
            return chatHas(*alice.player, "Player 'bob' was kicked from the game.") &&
                   chatHas(*alice.player, "'bob' left the game.") && alice.world->getPlayerNames().size() == 1 &&
                   alice.world->getEntity(bob.player->getId()) == nullptr;
        }));
        EXPECT_TRUE(alice.world->getFatalError().empty()) << alice.world->getFatalError();
        // A kick is no connection fault; the log says who was kicked and why.
        EXPECT_EQ(server.log().find("User 'bob' has been disconnected."), std::string::npos) << server.log();
        EXPECT_NE(server.log().find("[INFO] User 'bob' was kicked: Time for bed.\n"), std::string::npos)
            << server.log();

        // SIGTERM while alice plays: she is told why, and the server saves
        // and ends in order.
        EXPECT_EQ(server.stop(SIGTERM), 0) << server.log();
        EXPECT_NE(server.log().find("Shutdown complete."), std::string::npos) << server.log();
        EXPECT_TRUE(pumpUntil({&alice}, [&] {
            return alice.world->getFatalError() == "You've been kicked from the server:\nThe server is shutting down.";
        })) << alice.world->getFatalError();
    }
    // Started again: alice finds her place, her stack and the world as she left them.
    {
        ServerProcess server(folder.path);
        ASSERT_TRUE(server.waitForLog("World initialization complete.")) << server.log();
        {
            HeadlessClient alice(folder.address(), "alice", "secret");
            ASSERT_TRUE(alice.connected()) << alice.outcome.text;
            EXPECT_TRUE(pumpUntil({&alice}, [&] { return alice.player->areChunksLoaded(); }));
            EXPECT_LT(distance(alice.player->getPosition(), leftAt), 0.5);
            EXPECT_EQ(blockNameAt(*alice.world, hole), "main:air");
            EXPECT_EQ(blockNameAt(*alice.world, placed), "main:dirt");
            EXPECT_EQ(alice.player->inventory().getStackInSlot(0).getStackSize(), 10);
        }
        EXPECT_EQ(server.stop(SIGTERM), 0) << server.log();
        EXPECT_NE(server.log().find("Shutdown complete."), std::string::npos);
    }
}

// The administrator's "set" with a value the settings refuse is answered
// with the refusal; the server keeps its settings, the file it rewrites holds
// them too, and the server starts again from it.
TEST(ServerTest, ARefusedSettingIsNeitherKeptNorWrittenAndTheServerStartsAgain) {
    testutil::ClientCatalogue catalogue;
    ServerFolder folder;
    SmallView view;
    const std::string conf = folder.path + "/kelmorvane-server.conf";
    const std::string portLine = "\nserverPort=" + std::to_string(folder.port) + "\n";
    {
        ServerProcess server(folder.path);
        ASSERT_TRUE(server.waitForLog("World initialization complete.")) << server.log();
        HeadlessClient alice(folder.address(), "alice", "secret");
        ASSERT_TRUE(alice.connected()) << alice.outcome.text;
        const struct {
            const char* line;
            const char* reply;
        } commands[] = {
            {"/set serverPort -1", "Invalid value for `serverPort`: -1: the port must lie between 1 and 65535"},
            {"/set serverPort 99999", "Invalid value for `serverPort`: 99999: the port must lie between 1 and 65535"},
            {"/set horizontalViewDistance 99",
             "Invalid value for `horizontalViewDistance`: 99: the value must lie between 1 and 32"},
            // Accepted, and answered after the refusals were saved.
            {"/set verticalViewDistance 3", "Changed setting 'verticalViewDistance' to '3'."},
        };
        for (const auto& c : commands) {
            alice.player->sendChat(c.line);
            EXPECT_TRUE(pumpUntil({&alice}, [&] { return chatHas(*alice.player, c.reply); })) << c.line;
        }
        const std::string written = testutil::readFile(conf);
        EXPECT_NE(written.find(portLine), std::string::npos) << written;
        EXPECT_NE(written.find("\nhorizontalViewDistance=2\n"), std::string::npos) << written;
        EXPECT_NE(written.find("\nverticalViewDistance=3\n"), std::string::npos) << written;
        EXPECT_EQ(server.stop(SIGTERM), 0) << server.log();
    }
    ServerProcess server(folder.path);
    ASSERT_TRUE(server.waitForLog("World initialization complete.")) << server.log();
    EXPECT_EQ(server.log().find("is refused"), std::string::npos) << server.log();
    HeadlessClient alice(folder.address(), "alice", "secret");
    EXPECT_TRUE(alice.connected()) << alice.outcome.text;
}

// CPU seconds the process has used so far.
double cpuSecondsOf(pid_t pid) {
    std::string stat = testutil::readFile("/proc/" + std::to_string(pid) + "/stat");
    // The fields after the command name (which may hold spaces) start at ") ".
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) user = std::stoull(field);
        if (i == 15) system = std::stoull(field);
    }
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

// Random frames at full speed from a logged-in client (any type, lying
// lengths, broken compressed payloads, frames of the server's own kinds),
// logging in again whenever the server ends the connection, plus a raw
// connection that never greets properly; until `stop`.
void hostile(const std::string& address, std::atomic<bool>& stop, std::atomic<uint64_t>& framesSent) {
    std::mt19937_64 random(12345);
    uint64_t socket = invalidSocket;
    while (!stop.load()) {
        if (socket == invalidSocket) {
            PasswordAuthenticator authenticator("bob", "pw");
            LoginOutcome outcome = connectToServer(address, authenticator);
            if (outcome.kind != LoginOutcome::Kind::Connected) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            socket = outcome.connection.socket;
            // A garbage greeting on a second connection.
            std::string error;
            uint64_t raw = connectSocket(address, error);
            if (raw != invalidSocket) {
                std::vector<char> junk(64);
                for (char& c : junk) c = static_cast<char>(random());
                writeSocket(raw, junk.data(), static_cast<uint32_t>(junk.size()));
                closeSocket(raw);
            }
        }
        std::vector<uint8_t> frame;
        const size_t length = random() % 4 == 0 ? random() % 2048 : random() % 32;
        std::vector<uint8_t> payload(length);
        for (uint8_t& b : payload) b = static_cast<uint8_t>(random());
        // Now and then a log-out or a broken compressed payload, which end
        // the connection; mostly frames the server must survive.
        uint8_t type = static_cast<uint8_t>(random() % 24);
        if (type == 4 && random() % 16 != 0) type = 0;
        if (random() % 256 == 0) type |= Protocol::compressedFlag;
        Frame::append(frame, type, payload.data(), static_cast<uint16_t>(payload.size()));
        if (!writeSocket(socket, reinterpret_cast<const char*>(frame.data()), static_cast<uint32_t>(frame.size()))) {
            closeSocket(socket);
            socket = invalidSocket;
            continue;
        }
        ++framesSent;
    }
    if (socket != invalidSocket) closeSocket(socket);
}

// The administrator moderates from her panel: the server's log names her
// for each action, as it does for her chat commands.
TEST(ServerTest, TheModerationPanelsActionsAreLoggedUnderTheAdministratorsName) {
    testutil::ClientCatalogue catalogue;
    ServerFolder folder;
    SmallView view;
    ServerProcess server(folder.path);
    ASSERT_TRUE(server.waitForLog("World initialization complete.")) << server.log();
    ASSERT_TRUE(registerOnServer(folder.address(), "bob", "pw").accepted);
    HeadlessClient alice(folder.address(), "alice", "secret");
    ASSERT_TRUE(alice.connected()) << alice.outcome.text;
    HeadlessClient bob(folder.address(), "bob", "pw");
    ASSERT_TRUE(bob.connected()) << bob.outcome.text;

    alice.player->onRequestModPanel();
    ModPanelController* panel = nullptr;
    ASSERT_TRUE(pumpUntil({&alice, &bob}, [&] {
        panel = dynamic_cast<ModPanelController*>(alice.player->getControllerChannel(0)->getController());
        return panel != nullptr;
    }));
    const std::string by = "[alice] moderation panel: ";
    panel->autoApproveOp(false);
    ASSERT_TRUE(server.waitForLog(by + "approve new accounts by hand", 30)) << server.log();
    ASSERT_TRUE(registerOnServer(folder.address(), "carol", "pw").accepted);
    panel->approveOp("carol");
    panel->permissionOp("bob", UserPermission::Teleport, true);
    panel->permissionOp("bob", UserPermission::Teleport, false);
    panel->mottoOp("Mind the belts");
    panel->banOp("carol");
    panel->unbanOp("carol");
    panel->kickOp("bob", "Time for bed.");
    ASSERT_TRUE(pumpUntil({&alice, &bob}, [&] { return !bob.world->getFatalError().empty(); }));
    ASSERT_TRUE(server.waitForLog(by + "kick bob", 30)) << server.log();
    std::vector<std::string> lines;
    std::istringstream log(server.log());
    for (std::string line; std::getline(log, line);)
        if (size_t at = line.find(by); at != std::string::npos) lines.push_back(line.substr(at + by.size()));
    EXPECT_EQ(lines, (std::vector<std::string>{"approve new accounts by hand", "approve carol", "grant bob Teleport",
                                               "revoke bob Teleport", "motto 'Mind the belts'", "ban carol",
                                               "unban carol", "kick bob 'Time for bed.'"}))
        << server.log();
}

TEST(ServerTest, AHostileConnectionNeitherStopsTheServerNorSlowsTheOthers) {
    testutil::ClientCatalogue catalogue;
    ServerFolder folder;
    SmallView view;
    ServerProcess server(folder.path);
    ASSERT_TRUE(server.waitForLog("World initialization complete.")) << server.log();

    // Idle, the server waits instead of polling: next to no CPU.
    const double before = cpuSecondsOf(server.getPid());
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_LT(cpuSecondsOf(server.getPid()) - before, 1.0);

    RegistrationOutcome registered = registerOnServer(folder.address(), "bob", "pw");
    ASSERT_TRUE(registered.accepted) << registered.text;
    HeadlessClient alice(folder.address(), "alice", "secret");
    ASSERT_TRUE(alice.connected()) << alice.outcome.text;
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> framesSent{0};
    std::thread attacker(hostile, folder.address(), std::ref(stop), std::ref(framesSent));
    // A failed assertion below ends the attack before the thread goes.
    struct EndAttack {
        std::atomic<bool>& stop;
        std::thread& attacker;
        ~EndAttack() {
            stop.store(true);
            if (attacker.joinable()) attacker.join();
        }
    } endAttack{stop, attacker};

    ASSERT_TRUE(pumpUntil({&alice}, [&] { return alice.player->areChunksLoaded() && alice.player->isOnGround(); }))
        << alice.world->getFatalError();
    // Alice plays on while the attack goes on.
    ASSERT_TRUE(pumpUntil({&alice}, [&] { return framesSent.load() > 2000; }, 120));
    const fixed3 start = alice.player->getPosition();
    Player::ControlFlags forward;
    forward += Player::ControlFlag::Forward;
    alice.player->setYaw(0);
    alice.player->setControlFlags(forward);
    EXPECT_TRUE(pumpUntil({&alice}, [&] { return distance(alice.player->getPosition(), start) > 3.0; }));
    alice.player->setControlFlags({});
    alice.player->sendChat("still here");
    EXPECT_TRUE(pumpUntil({&alice}, [&] { return chatHas(*alice.player, "<alice> still here"); }));
    EXPECT_TRUE(alice.world->getFatalError().empty()) << alice.world->getFatalError();

    stop.store(true);
    attacker.join();
    // The server took no move it should not have: alice's own stands.
    EXPECT_TRUE(pumpUntil({&alice}, [&] { return !alice.player->getControlFlags().contains(Player::ControlFlag::Resync); }));
    EXPECT_EQ(server.stop(SIGTERM), 0) << server.log();
    EXPECT_EQ(server.log().find("[CRASH]"), std::string::npos);
}

bool pingAnswered(const std::string& address) {
    std::string error;
    uint64_t socket = connectSocket(address, error);
    if (socket == invalidSocket) return false;
    Protocol::GreetingHeader greeting(uint8_t(0), Version::ofThisBuild);
    char answer[8 + 32];
    bool answered = writeSocket(socket, reinterpret_cast<const char*>(&greeting), sizeof greeting) &&
                    readSocket(socket, answer, sizeof answer);
    closeSocket(socket);
    return answered;
}

// Strangers' connections that take every descriptor the server may have
// (from several addresses: one alone may hold only a few greetings): the
// server pauses its accepting instead of spinning and says so once.
// That it greets again once they are gone is measured by the server
// benchmark on the release build: here the undefined-behaviour sanitizer,
// which checks a type it has not seen lately through a pipe of its own,
// stops a process that has no descriptor left for one.
TEST(ServerTest, OutOfDescriptorsTheServerPausesInsteadOfSpinning) {
    testutil::ClientCatalogue catalogue;
    ServerFolder folder;
    ServerProcess server(folder.path, 64);
    ASSERT_TRUE(server.waitForLog("World initialization complete.")) << server.log();
    const std::string starved = "Cannot accept connections: Too many open files.";
    std::vector<int> held;
    struct CloseHeld {
        std::vector<int>& held;
        ~CloseHeld() {
            for (int fd : held) ::close(fd);
        }
    } closeHeld{held};
    for (int i = 0; i < 200 && server.log().find(starved) == std::string::npos; ++i) {
        // 127.0.0.1 to 127.0.0.13, eight connections each.
        sockaddr_in from{}, to{};
        from.sin_family = to.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(INADDR_LOOPBACK + uint32_t(i / 8 % 13));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(folder.port);
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        held.push_back(fd);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(server.waitForLog(starved, 10)) << server.log();
    const double before = cpuSecondsOf(server.getPid());
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_LT(cpuSecondsOf(server.getPid()) - before, 0.5);
    const std::string log = server.log();
    EXPECT_EQ(log.find(starved), log.rfind(starved)) << "logged more than once";
}

// The threads of a process, from its status.
int threadsOf(pid_t pid) {
    const std::string status = testutil::readFile("/proc/" + std::to_string(pid) + "/status");
    const size_t at = status.find("Threads:");
    return at == std::string::npos ? -1 : std::atoi(status.c_str() + at + 8);
}

// Sets the soft limit of the processes and threads of its user for the
// process of `user` (0: the test's own), from a process of that user (root
// may lack the right to change another user's limits); true when it took.
bool limitThreadsOf(pid_t pid, uid_t user, rlim_t limit) {
    const pid_t child = fork();
    if (child == 0) {
        rlimit value{};
        bool set = (user == 0 || (setgroups(0, nullptr) == 0 && setgid(user) == 0 && setuid(user) == 0)) &&
                   prlimit(pid, RLIMIT_NPROC, nullptr, &value) == 0;
        value.rlim_cur = std::min(limit, value.rlim_max);
        set = set && prlimit(pid, RLIMIT_NPROC, &value, nullptr) == 0;
        _exit(set ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Whether a limit of threads binds a process run as the server would be, as
// `user` (0: the test's own user): a child limited to none can start no
// other.
bool threadLimitBinds(uid_t user) {
    const pid_t child = fork();
    if (child == 0) {
        rlimit value{};
        if ((user != 0 && !testutil::becomeUserWithFileAccess(user)) || getrlimit(RLIMIT_NPROC, &value) != 0) _exit(2);
        value.rlim_cur = 0;
        if (setrlimit(RLIMIT_NPROC, &value) != 0) _exit(2);
        const pid_t other = fork();
        if (other == 0) _exit(0);
        if (other > 0) waitpid(other, nullptr, 0);
        _exit(other < 0 && errno == EAGAIN ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A login whose greeting began before the process reached its limit of
// threads, and so can have none of its own, is refused with code 1 and a log
// line that says why; a new connection, whose greeting can have no thread,
// is closed and the log says that. The server and the player already on
// stay, and the login gets in once threads can be had again. The limit binds
// no process of root's: then the server runs as a user of its own.
TEST(ServerTest, ALoginThatCanHaveNoThreadIsRefusedAndTheServerStays) {
    uid_t user = 0;
    if (!threadLimitBinds(user)) {
        user = static_cast<uid_t>(200000 + ::getpid() % 100000);
        if (::geteuid() != 0 || !threadLimitBinds(user))
            GTEST_SKIP() << "No limit of threads binds a process this test can start: it binds none of this "
                            "user's, and the test may not start one as another user.";
    }
    testutil::ClientCatalogue catalogue;
    ServerFolder folder;
    SmallView view;
    ServerProcess server(folder.path, 0, user);
    ASSERT_TRUE(server.waitForLog("Successfully opened server socket")) << server.log();
    RegistrationOutcome registered = registerOnServer(folder.address(), "bob", "pw");
    ASSERT_TRUE(registered.accepted) << registered.text;
    HeadlessClient alice(folder.address(), "alice", "secret");
    ASSERT_TRUE(alice.connected()) << alice.outcome.text;
    ASSERT_TRUE(pumpUntil({&alice}, [&] { return alice.player->areChunksLoaded(); }));

    // Bob's login but its last byte: its greeting's thread waits for it.
    std::vector<uint8_t> login(8);
    const Protocol::GreetingHeader greeting(Protocol::ClientGreetingCode::Login);
    std::memcpy(login.data(), &greeting, sizeof greeting);
    for (uint8_t byte : std::initializer_list<uint8_t>{2, 6, 3, 'b', 'o', 'b', 'p', 'w'}) login.push_back(byte);
    auto startLogin = [&] {
        const int before = threadsOf(server.getPid());
        std::string error;
        uint64_t socket = connectSocket(folder.address(), error);
        EXPECT_NE(socket, invalidSocket) << error;
        EXPECT_TRUE(writeSocket(socket, reinterpret_cast<const char*>(login.data()), uint32_t(login.size() - 1)));
        EXPECT_TRUE(pumpUntil({&alice}, [&] { return threadsOf(server.getPid()) > before; }, 20));
        return socket;
    };
    // The last byte; the answer's code (-1 for none).
    auto finishLogin = [&](uint64_t socket) {
        EXPECT_TRUE(writeSocket(socket, reinterpret_cast<const char*>(&login.back()), 1));
        Protocol::GreetingHeader answer;
        std::atomic<bool> read{false}, answered{false};
        std::thread reader([&] {
            answered = readSocket(socket, reinterpret_cast<char*>(&answer), sizeof answer);
            read = true;
        });
        pumpUntil({&alice}, [&] { return read.load(); }, 30);
        reader.join();
        closeSocket(socket);
        return answered ? int(answer.code) : -1;
    };
    uint64_t socket = startLogin();
    // No thread more than those running besides the greeting's own (the user may run more).
    ASSERT_TRUE(limitThreadsOf(server.getPid(), user, rlim_t(threadsOf(server.getPid()) - 1)));
    EXPECT_EQ(finishLogin(socket), int(Protocol::ServerGreetingCode::LoginProtocolError));
    EXPECT_TRUE(server.waitForLog("Refused login for 'bob' from ", 10)) << server.log();
    EXPECT_NE(server.log().find("no thread could be started for the connection (Resource temporarily unavailable)"),
              std::string::npos)
        << server.log();
    // A new connection finds no thread for its greeting: closed, and the log says so.
    {
        std::string error;
        uint64_t stranger = connectSocket(folder.address(), error);
        ASSERT_NE(stranger, invalidSocket) << error;
        char byte;
        EXPECT_FALSE(readSocket(stranger, &byte, 1));
        closeSocket(stranger);
    }
    EXPECT_TRUE(server.waitForLog("Cannot start a thread for a greeting from [::ffff:127.0.0.1]: Resource "
                                  "temporarily unavailable.",
                                  10))
        << server.log();
    EXPECT_EQ(server.log().find("No room for another greeting"), std::string::npos) << server.log();

    ASSERT_TRUE(limitThreadsOf(server.getPid(), user, RLIM_INFINITY));
    alice.player->sendChat("still here");
    EXPECT_TRUE(pumpUntil({&alice}, [&] { return chatHas(*alice.player, "<alice> still here"); }));
    EXPECT_EQ(finishLogin(startLogin()), int(Protocol::ServerGreetingCode::LoginAccepted));
    EXPECT_EQ(server.log().find("[CRASH]"), std::string::npos) << server.log();
    EXPECT_EQ(server.stop(SIGTERM), 0) << server.log();
}

// A server that keeps serving is killed at the runner's deadline: a test
// that waits for it to end fails then instead of holding the run.
TEST(ServerTest, AServerThatKeepsServingIsKilledAtTheRunnersDeadline) {
    testutil::ClientCatalogue catalogue;
    ServerFolder folder;
    const auto started = std::chrono::steady_clock::now();
    testutil::ProcessResult run = testutil::runProgram("kelmorvane-server", {}, folder.path, 3);
    EXPECT_TRUE(run.timedOut);
    EXPECT_EQ(run.signal, SIGKILL);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
}

// SIGTERM during the start-up (the log just begun, the block shapes still
// loading) ends the server as in its loop: it saves and ends with 0.
TEST(ServerTest, ASigtermDuringTheStartUpEndsTheServerInOrder) {
    testutil::ClientCatalogue catalogue;
    ServerFolder folder;
    for (const char* moment : {"Build version: ", "Loading block collision boxes..."}) {
        SCOPED_TRACE(moment);
        ServerProcess server(folder.path);
        ASSERT_TRUE(server.waitForLog(moment)) << server.log();
        EXPECT_EQ(server.stop(SIGTERM), 0) << server.log();
        EXPECT_NE(server.log().find("Shutdown complete."), std::string::npos) << server.log();
        EXPECT_EQ(server.log().find("[CRASH]"), std::string::npos) << server.log();
    }
}

// Started without a console while its world or its user database (or both)
// is missing, the server cannot run the set-up: it names each missing file
// and how to make it, and ends with exit code 1 before it listens, making
// neither file and leaving the other as it was.
TEST(ServerTest, AMissingWorldOrUserDatabaseIsNamedAndEndsTheServerWithExitCode1) {
    testutil::ClientCatalogue catalogue;
    ServerFolder folder;
    const std::string world = folder.path + "/" + worldFile, users = folder.path + "/server/users.db";
    const std::string worldBytes = testutil::readFile(world), usersBytes = testutil::readFile(users);
    const struct {
        const char* what;
        bool withoutWorld, withoutUsers;
    } cases[] = {
        {"without the user database", false, true},
        {"without the world", true, false},
        {"without either", true, true},
    };
    auto missing = [](const std::string& file) {
        return "[ERROR] The server is not initialized: \"" + file +
               "\" is missing. Run the server with --init on a console to create it.";
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::writeFile(world, worldBytes);
        testutil::writeFile(users, usersBytes);
        if (c.withoutWorld) std::filesystem::remove(world);
        if (c.withoutUsers) std::filesystem::remove(users);
        testutil::ProcessResult run = testutil::runProgram("kelmorvane-server", {}, folder.path, 60);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exitCode, 1) << run.out;
        const std::string log = testutil::readFile(folder.path + "/kelmorvane-server.log");
        const std::pair<const char*, bool> files[] = {{worldFile, c.withoutWorld}, {"server/users.db", c.withoutUsers}};
        for (const auto& [file, gone] : files) {
            EXPECT_EQ(log.find(missing(file)) != std::string::npos, gone) << file << "\n" << log;
            EXPECT_EQ(run.out.find(missing(file)) != std::string::npos, gone) << file << "\n" << run.out;
        }
        EXPECT_EQ(log.find("[CRASH]"), std::string::npos) << log;
        EXPECT_EQ(log.find("server socket"), std::string::npos) << log;
        EXPECT_EQ(std::filesystem::exists(world), !c.withoutWorld);
        EXPECT_EQ(std::filesystem::exists(users), !c.withoutUsers);
        if (!c.withoutWorld) {
            EXPECT_EQ(testutil::readFile(world), worldBytes);
        }
        if (!c.withoutUsers) {
            EXPECT_EQ(testutil::readFile(users), usersBytes);
        }
    }
}

// A world file whose header does not read (cut short, bytes of its first
// block or of the world header's entry changed) stops the server with the
// store's own reason and exit code 1 before it listens; nothing is saved
// into it.
TEST(ServerTest, AWorldThatDoesNotOpenStopsTheServerBeforeItListens) {
    testutil::ClientCatalogue catalogue;
    ServerFolder folder;
    const std::string path = folder.path + "/" + worldFile;
    const std::string made = testutil::readFile(path);
    ASSERT_GT(made.size(), AtomicDataStore::HeaderSize);
    auto flipped = [&](size_t from, size_t to) {
        std::string bytes = made;
        for (size_t at = from; at < to; ++at) bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
        return bytes;
    };
    // The first byte of each stored copy of the header's contents, after its name.
    auto headerChanged = [&] {
        std::string bytes = made;
        const std::string name = "windex.dat";
        for (size_t at = bytes.find(name); at != std::string::npos; at = bytes.find(name, at + 1))
            bytes[at + name.size()] = static_cast<char>(bytes[at + name.size()] ^ 0x40);
        return bytes;
    };
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"cut within the magic", made.substr(0, 2), "This is not a Kelmorvane world."},
        {"cut within the index slots", made.substr(0, 100), "Failed to read the index block."},
        {"magic changed", flipped(0, 1), "This is not a Kelmorvane world."},
        {"both index slots changed", flipped(4, AtomicDataStore::HeaderSize), "Failed to read the index block."},
        {"the header's stored bytes changed", headerChanged(),
         "its entry \"windex.dat\" is damaged (Failed to uncompress file data.)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::writeFile(path, c.bytes);
        testutil::ProcessResult run = testutil::runProgram("kelmorvane-server", {}, folder.path, 60);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 1) << run.out;
        std::string log = testutil::readFile(folder.path + "/kelmorvane-server.log");
        EXPECT_NE(log.find(std::string("[ERROR] The world \"server/world.kelmorvane\" does not open: ") + c.reason),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("World initialization complete."), std::string::npos) << log;
        EXPECT_EQ(log.find("server socket"), std::string::npos) << log;
        EXPECT_EQ(testutil::readFile(path), c.bytes) << "the file is left as it was";
    }
}

// A damaged user database (a byte of an index slot, of a record's name or
// data or of the table of names changed, a record of 311 bytes, the file cut
// short) stops the server before it listens: exit code 1, never a signal,
// and an error line that names the file, the record where one is to blame
// (its name as stored, escaped) and why. A record whose state byte names no
// state is refused alone: the server serves, that account can neither log
// in nor be registered anew, and the moderation panel lists the others.
TEST(ServerTest, ADamagedUserDatabaseStopsTheServerInOrderOrLosesOnlyTheRecordToBlame) {
    testutil::ClientCatalogue catalogue;
    ServerFolder folder;
    SmallView view;
    const std::string path = folder.path + "/server/users.db";
    const std::string made = testutil::readFile(path);
    const testutil::StoreImage image = testutil::checkStoreImage(made);
    ASSERT_EQ(image.problem, "");
    const size_t name = made.find("alice");
    ASSERT_NE(name, std::string::npos);
    ASSERT_EQ(made.rfind("alice"), name) << "the record's name is the only copy";
    auto flipped = [&](size_t at, uint8_t mask) {
        std::string bytes = made;
        bytes[at] = static_cast<char>(bytes[at] ^ mask);
        return bytes;
    };
    // The file as made, and records more in one commit, each alice's record
    // with the given state and the given size.
    auto withRecords = [&](std::vector<std::tuple<std::string, uint8_t, size_t>> records) {
        testutil::writeFile(path, made);
        AtomicDataStore store;
        EXPECT_TRUE(store.open(path)) << store.getError();
        std::vector<uint8_t> alice;
        EXPECT_TRUE(store.read("alice", alice));
        std::map<std::string, std::vector<uint8_t>> files;
        for (const auto& [who, state, size] : records) {
            std::vector<uint8_t>& record = files[who] = alice;
            record[UserDB::stateOffset] = state;
            record.resize(size);
        }
        EXPECT_TRUE(store.update(files, 1).empty());
        return testutil::readFile(path);
    };
    const std::string cut = "The user database file is cut short: it ends at byte ";
    const std::string leads = ", before the tables its index leads to.";
    const struct {
        const char* what;
        std::string bytes;
        std::string reason; // empty: the server serves
        int state = 0;
    } cases[] = {
        {"an index slot", flipped(4 + 20, 0x5A), "Failed to read the index block."},
        {"a record's name", flipped(name, 0x9E), "Failed to read user data for '\\xfflice' from the user database."},
        {"a record's data", flipped(name + 5 + 10, 0x5A),
         "Failed to read user data for 'alice' from the user database (Failed to uncompress file data.)"},
        {"the table of names", flipped(image.rootPos + image.rootSize / 2, 0x5A), "Failed to uncompress a hash table."},
        {"a record of 311 bytes", withRecords({{"dave", 0, 311}}), "User data for 'dave' is the wrong size."},
        {"the last 8 bytes cut", made.substr(0, made.size() - 8), cut + std::to_string(made.size() - 8) + leads},
        {"cut in half", made.substr(0, made.size() / 2), cut + std::to_string(made.size() / 2) + leads},
        {"state byte 7", withRecords({{"carol", 7, UserDB::recordSize}, {"bob", 3, UserDB::recordSize}}), "", 7},
        {"state byte 255", withRecords({{"carol", 255, UserDB::recordSize}, {"bob", 3, UserDB::recordSize}}), "", 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::writeFile(path, c.bytes);
        if (!c.reason.empty()) {
            testutil::ProcessResult run = testutil::runProgram("kelmorvane-server", {}, folder.path, 60);
            EXPECT_FALSE(run.timedOut);
            EXPECT_EQ(run.signal, 0);
            EXPECT_EQ(run.exitCode, 1) << run.out;
            std::string log = testutil::readFile(folder.path + "/kelmorvane-server.log");
            EXPECT_NE(log.find("[ERROR] Failed to open the user database \"server/users.db\": " + c.reason),
                      std::string::npos)
                << log;
            EXPECT_EQ(log.find("[CRASH]"), std::string::npos) << log;
            EXPECT_EQ(log.find("server socket"), std::string::npos) << log;
            EXPECT_EQ(testutil::readFile(path), c.bytes) << "the file is left as it was";
            continue;
        }
        ServerProcess server(folder.path);
        ASSERT_TRUE(server.waitForLog("World initialization complete.")) << server.log();
        HeadlessClient alice(folder.address(), "alice", "secret");
        ASSERT_TRUE(alice.connected()) << alice.outcome.text;
        alice.player->onRequestModPanel();
        ModPanelController* panel = nullptr;
        ASSERT_TRUE(pumpUntil({&alice}, [&] {
            panel = dynamic_cast<ModPanelController*>(alice.player->getControllerChannel(0)->getController());
            return (panel != nullptr && !panel->userNames.empty()) || !alice.world->getFatalError().empty();
        })) << server.log();
        EXPECT_EQ(alice.world->getFatalError(), "") << server.log();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->userNames, (std::vector<std::string>{"alice", "bob"}));
        EXPECT_EQ(panel->playerInfos["bob"].status, ServerWorld::PlayerStatus::AwaitingApproval);
        HeadlessClient carol(folder.address(), "carol", "secret");
        EXPECT_FALSE(carol.connected());
        RegistrationOutcome registered = registerOnServer(folder.address(), "carol", "pw");
        EXPECT_FALSE(registered.accepted);
        EXPECT_EQ(registered.text, "This username is already taken.");
        // The host goes on polling the users it lists, and the server stays.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        pumpUntil({&alice}, [&] { return std::chrono::steady_clock::now() > until; });
        EXPECT_EQ(alice.world->getFatalError(), "");
        EXPECT_EQ(server.stop(SIGTERM), 0) << server.log();
        const std::string log = server.log();
        const std::string line = "[ERROR] The user database \"server/users.db\" holds the record of 'carol' in the "
                                 "state " + std::to_string(c.state) + ", which names none: that account cannot log in.";
        EXPECT_NE(log.find(line), std::string::npos) << log;
        EXPECT_EQ(log.find(line), log.rfind(line)) << "one line for the record";
        EXPECT_EQ(log.find("[CRASH]"), std::string::npos) << log;
    }
}

// The set-up reads its answers from a pipe; a name the user database would
// refuse is asked again before any file is made, and answers that end too
// early leave no file behind.
TEST(ServerTest, TheSetUpChecksTheAdminNameWhenTypedAndLeavesNoHalfMadeFile) {
    const struct {
        const char* label;
        std::string answers;
        int exitCode;
        bool databaseMade;
        std::vector<std::string> shown;
    } cases[] = {
        {"refused name asked again", "\n\nbad name\nadmin\npw\npw\n", 0, true,
         {"The username cannot be empty!",
          "This username contains illegal characters! Only digits, letters, and -_ allowed.",
          "User database created.", "Server init tasks completed."}},
        {"differing passwords ask for the name again", "\nadmin\npw\nwp\nadmin\npw\npw\n", 0, true,
         {"Passwords did not match.", "User database created."}},
        {"input ends at a refused name", "7\nbad name\n", 1, false,
         {"This username contains illegal characters!", "The set-up ended: standard input gave no more answers."}},
        {"letters for a seed", "seed\n", 1, false, {"Please enter a number (or leave empty)"}},
    };
    for (const auto& c : cases) {
        testutil::TempDir dir;
        std::filesystem::create_directories(dir.path() / "server");
        testutil::ProcessResult run =
            testutil::runProgramWithInput("kelmorvane-server", {"--init"}, dir.path().string(), c.answers);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.label << run.out;
        EXPECT_EQ(std::filesystem::exists(dir.path() / "server/users.db"), c.databaseMade) << c.label;
        for (const std::string& text : c.shown) EXPECT_NE(run.out.find(text), std::string::npos) << c.label << ": " << text;
        if (!c.databaseMade || &c != &cases[0]) continue;
        // A second set-up finds both files and changes nothing.
        testutil::ProcessResult again = testutil::runProgramWithInput("kelmorvane-server", {"--init"}, dir.path().string(), "");
        EXPECT_EQ(again.exitCode, 0) << c.label;
        EXPECT_NE(again.out.find("The world already exists."), std::string::npos) << c.label;
        EXPECT_NE(again.out.find("The user database already exists."), std::string::npos) << c.label;
    }
}

} // namespace server_test
