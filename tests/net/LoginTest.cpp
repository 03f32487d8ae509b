// The connection greeting over real sockets on 127.0.0.1: pings, logins
// with passwords and remembered sessions, registrations, and what each
// server answer shows on the client.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "core/Format.h"
#include "core/Settings.h"
#include "net/ClientLogin.h"
#include "net/PasswordAuthenticator.h"
#include "net/Pinger.h"
#include "net/RefusalLog.h"
#include "net/ServerSession.h"
#include "net/SessionAuthenticator.h"
#include "platform/Clock.h"
#include "support/LogCapture.h"
#include "support/LoopbackServer.h"

namespace login_test {

using testutil::LoopbackServer;
using testutil::RawClient;
using Kind = LoginOutcome::Kind;
using Code = Protocol::ServerGreetingCode;

// Sends another authenticator's payload, first waiting, when given one, until the peer has closed
// (and its reset has had time to come back).
class GatedAuthenticator : public Authenticator {
public:
    GatedAuthenticator(Authenticator& inner, std::promise<void>* closed) : inner(inner), closed(closed) {}
    bool sendGreetingPayload(uint64_t socket) override {
        if (closed) {
            closed->get_future().wait();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return inner.sendGreetingPayload(socket);
    }
    std::string getUserName() override { return inner.getUserName(); }

private:
    Authenticator& inner;
    std::promise<void>* closed;
};

const Version otherBuild{Version::ofThisBuild.major, Version::ofThisBuild.minor,
                         static_cast<uint8_t>(Version::ofThisBuild.patch + 1)};

LoginOutcome passwordLogin(LoopbackServer& server, const std::string& name, const std::string& password) {
    return server.run([&] {
        PasswordAuthenticator authenticator(name, password);
        return connectToServer(server.address(), authenticator);
    });
}

LoginOutcome sessionLogin(LoopbackServer& server, const std::string& name, const UserDB::SessionID& id) {
    return server.run([&] {
        SessionAuthenticator authenticator(name, id);
        return connectToServer(server.address(), authenticator);
    });
}

// The server's answer to bytes written raw, after which the client sends
// nothing more.
Protocol::GreetingHeader answerTo(LoopbackServer& server, const std::vector<uint8_t>& bytes) {
    return server.run([&] {
        RawClient client(server.address());
        client.write(bytes);
        client.finishWriting();
        Protocol::GreetingHeader answer;
        if (!client.read(answer)) answer = Protocol::GreetingHeader();
        return answer;
    });
}

std::vector<uint8_t> loginBytes(std::vector<uint8_t> payload, Version version = Version::ofThisBuild) {
    std::vector<uint8_t> bytes = testutil::greetingBytes(1, version);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

void closeConnection(LoginOutcome& outcome) {
    if (outcome.kind == Kind::Connected) closeSocket(outcome.connection.socket);
}

TEST(LoginTest, PasswordLoginGivesTheWorldAndThePlayer) {
    LoopbackServer server;
    server.addUser("alice", "secret");
    LoginOutcome outcome = passwordLogin(server, "alice", "secret");
    ASSERT_EQ(outcome.kind, Kind::Connected) << outcome.title << ": " << outcome.text;
    std::shared_ptr<Player> player = server.world.getPlayer("alice");
    ASSERT_NE(player, nullptr);
    const RemoteWorld::ConnectionData& data = outcome.connection;
    EXPECT_EQ(data.playerId, player->getId());
    EXPECT_EQ(data.playerName, "alice");
    std::vector<uint8_t> state;
    player->serializeState(state);
    EXPECT_EQ(data.playerData, state);
    EXPECT_EQ(data.blockTable, server.world.getBlockTable());
    EXPECT_EQ(data.timeOfDay, uint32_t(server.world.getTimeOfDay()));
    EXPECT_EQ(data.worldTime, server.world.getWorldTime());
    EXPECT_EQ(data.weatherSeed, server.world.getWeather().getNode().getSeed());
    std::vector<uint8_t> belts;
    server.world.serializeBeltViews(belts);
    EXPECT_EQ(data.beltViews, belts);
    // The id handed out is the one stored, and the client remembered it.
    UserDB::User user;
    ASSERT_TRUE(userDB.getUserInfo("alice", user));
    EXPECT_EQ(user.state, UserDB::UserState::SessionStarted);
    EXPECT_FALSE(user.sessionId.isZero());
    EXPECT_TRUE(getLastKnownSessionID(server.address(), "alice") == user.sessionId);
    closeConnection(outcome);
}

TEST(LoginTest, RefusedLoginsShowTheirMessagesAndAreLogged) {
    testutil::LogCapture log;
    LoopbackServer server;
    server.addUser("alice", "secret");
    server.addUser("banned", "secret");
    ASSERT_EQ(userDB.banUser("banned"), "");
    settings.allowRegisterRequests = true;
    settings.autoApproveRegisterRequests = false;
    ASSERT_TRUE(userDB.createUser("waiting", "secret", false).ok);
    settings.allowRegisterRequests = false;
    struct Case {
        const char* name;
        const char* password;
        const char* title;
        const char* text;
        const char* logged;  // the reason the log gives
    } cases[] = {
        {"alice", "wrong", "Could not log in", "Wrong username or password.", "wrong user name or password"},
        {"nobody", "secret", "Could not log in", "Wrong username or password.", "wrong user name or password"},
        {"banned", "secret", "Could not log in", "You are banned from this server.", "banned"},
        {"banned", "wrong", "Could not log in", "Wrong username or password.", "wrong user name or password"},
        {"waiting", "secret", "Could not log in", "Your account is awaiting approval from an admin.",
         "awaiting approval"},
        {"", "secret", "Could not log in", "Wrong username or password.", "not a valid user name"},
        {"a\nb", "secret", "Could not log in", "Wrong username or password.", "not a valid user name"},
    };
    for (const Case& c : cases) {
        LoginOutcome outcome = passwordLogin(server, c.name, c.password);
        EXPECT_EQ(outcome.kind, Kind::Message) << c.name;
        EXPECT_EQ(outcome.title, c.title) << c.name;
        EXPECT_EQ(outcome.text, c.text) << c.name;
        // One info line each: the name, the address and the reason.
        // A line break in the name is shown escaped, not as a line of its own.
        const std::string shown = std::string(c.name) == "a\nb" ? "a\\x0ab" : c.name;
        std::vector<std::string> lines = log.with(formatString("Refused login for '$+' from [", shown));
        ASSERT_FALSE(lines.empty()) << c.name;
        EXPECT_EQ(lines.back().substr(lines.back().size() - std::string(c.logged).size() - 3),
                  formatString(": $+.", c.logged))
            << lines.back();
    }
    EXPECT_EQ(log.with("Refused login for").size(), std::size(cases));
    EXPECT_TRUE(log.with("secret").empty());
    for (const std::string& line : log.lines()) {
        if (line.find("Refused login") != std::string::npos) {
            EXPECT_EQ(line.rfind("[INFO] ", 0), 0u) << line;
        }
    }
    // Another build's login is logged too, though it names no one.
    EXPECT_EQ(answerTo(server, loginBytes({2, 3, 1, 'a', 'b'}, otherBuild)).code, uint8_t(Code::IncompatibleVersion));
    EXPECT_EQ(log.with(formatString("incompatible version $+", otherBuild)).size(), 1u);
    EXPECT_TRUE(server.world.getPlayerNames().empty());
    // A banned user's record keeps its state and no session starts.
    UserDB::User user;
    ASSERT_TRUE(userDB.getUserInfo("banned", user));
    EXPECT_EQ(user.state, UserDB::UserState::Banned);
    EXPECT_TRUE(user.sessionId.isZero());
}

// A clock the test moves by hand, read by the greetings' threads.
std::atomic<uint64_t> floodClockMillis{0};
uint64_t floodClock() { return floodClockMillis.load(); }

// Logins refused at no cost to the server (a name no account can have,
// another build, an unknown login kind), however many come from one
// address, leave their first lines in the log and then one line for the
// minute; every one is still answered with its code.
TEST(LoginTest, AFloodOfRefusedLoginsLeavesItsFirstLinesAndOneLineAMinute) {
    floodClockMillis = 1'000'000;
    platform::setMillisSource(floodClock);
    struct RestoreClock {
        ~RestoreClock() { platform::setMillisSource(nullptr); }
    } restore;
    testutil::LogCapture log;
    LoopbackServer server;
    const size_t before = log.lines().size();
    const struct {
        std::vector<uint8_t> bytes;
        Code code;
    } attempts[] = {
        {loginBytes({2, 3, 1, 0, 'p'}), Code::WrongCredentials},
        {loginBytes({2, 3, 1, 'a', 'b'}, otherBuild), Code::IncompatibleVersion},
        {loginBytes({7, 0}), Code::LoginProtocolError},
    };
    constexpr size_t flood = 300;
    for (size_t i = 0; i < flood; ++i) {
        const auto& attempt = attempts[i % std::size(attempts)];
        ASSERT_EQ(answerTo(server, attempt.bytes).code, uint8_t(attempt.code)) << i;
    }
    EXPECT_EQ(log.with("Refused login for").size(), RefusalLog::firstLines);
    // The minute over, its count follows without another attempt.
    floodClockMillis += RefusalLog::minuteMillis;
    const std::string summary =
        formatString("$+ more refused logins and registrations from [::ffff:127.0.0.1] within a minute.",
                     flood - RefusalLog::firstLines);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (log.with(summary).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(log.with(summary).size(), 1u);
    // All the flood left in the log: a few kilobytes.
    const std::vector<std::string> lines = log.lines();
    size_t bytes = 0;
    for (size_t k = before; k < lines.size(); ++k) bytes += lines[k].size() + 40;
    EXPECT_LT(bytes, 3000u);
}

TEST(LoginTest, RememberedSessionsLogInUntilTheyExpire) {
    LoopbackServer server;
    server.addUser("alice", "secret");
    server.addUser("bob", "secret");
    int64_t now = 1'700'000'000;
    userDB.setClock([&now] { return now; });
    LoginOutcome first = passwordLogin(server, "alice", "secret");
    ASSERT_EQ(first.kind, Kind::Connected);
    UserDB::SessionID id = getLastKnownSessionID(server.address(), "alice");
    // Logged out: the player leaves the world.
    uint8_t logout[3] = {4, 0, 0};
    ASSERT_TRUE(writeSocket(first.connection.socket, reinterpret_cast<const char*>(logout), 3));
    ASSERT_TRUE(server.serveUntil([&] { return server.world.getPlayerNames().empty(); }));
    closeSocket(first.connection.socket);

    LoginOutcome again = sessionLogin(server, "alice", id);
    EXPECT_EQ(again.kind, Kind::Connected) << again.title << ": " << again.text;
    closeConnection(again);
    ASSERT_TRUE(server.serveUntil([&] { return server.world.getPlayerNames().empty(); }));

    UserDB::SessionID wrong = id;
    wrong.bytes[31] ^= 1;
    now += UserDB::sessionSeconds + 1;
    for (auto [name, presented] : {std::pair{"alice", id}, std::pair{"alice", wrong}, std::pair{"bob", id},
                                   std::pair{"nobody", id}}) {
        LoginOutcome refused = sessionLogin(server, name, presented);
        EXPECT_EQ(refused.kind, Kind::LoginScreen) << name;
        EXPECT_EQ(refused.text, "Session expired. Please enter your password.");
    }
    // Within the time the same id works; a session login leaves the id and expiry as they were.
    now -= 2;
    UserDB::User before;
    ASSERT_TRUE(userDB.getUserInfo("alice", before));
    LoginOutcome inTime = sessionLogin(server, "alice", id);
    EXPECT_EQ(inTime.kind, Kind::Connected);
    UserDB::User after;
    ASSERT_TRUE(userDB.getUserInfo("alice", after));
    EXPECT_TRUE(after.sessionId == before.sessionId);
    EXPECT_EQ(after.sessionExpiry, before.sessionExpiry);
    closeConnection(inTime);
}

TEST(LoginTest, SecondLoginOfAConnectedUserIsRefused) {
    LoopbackServer server;
    server.addUser("alice", "secret");
    LoginOutcome first = passwordLogin(server, "alice", "secret");
    ASSERT_EQ(first.kind, Kind::Connected);
    std::shared_ptr<Player> connected = server.world.getPlayer("alice");
    LoginOutcome second = passwordLogin(server, "alice", "secret");
    EXPECT_EQ(second.kind, Kind::Message);
    EXPECT_EQ(second.text, "You are already logged into this server.\nLog off being trying to connect from another "
                           "machine.");
    EXPECT_EQ(server.world.getPlayer("alice"), connected);
    closeConnection(first);
}

TEST(LoginTest, MalformedAndForeignGreetingsGetTheirAnswers) {
    LoopbackServer server;
    server.addUser("alice", "secret");
    auto code = [](Code c) { return static_cast<uint8_t>(c); };
    // Kind byte neither 1 nor 2, length 0, a session of 32 bytes, a name
    // that leaves no room for the password (its length byte equal to the
    // payload's or past it), a payload cut short. The reason logged tells a
    // malformed login from one that read short: a name length equal to the
    // payload's left the password a count of 2^32 - 1 bytes to read.
    testutil::LogCapture log;
    const struct {
        std::vector<uint8_t> payload;
        const char* reason;
    } malformed[] = {
        {{3, 5}, "unknown login kind"},
        {{2, 0}, "empty login"},
        {{1, 32}, "malformed session login"},
        {{2, 5, 5, 'a', 'l', 'i', 'c', 'e'}, "malformed login"},
        {{2, 1, 1, 'a'}, "malformed login"},
        {{2, 5, 9, 'a'}, "malformed login"},
        {{2, 9, 5, 'a', 'l'}, "incomplete login"},
        {{1, 40, 1, 2}, "incomplete session login"},
    };
    for (const auto& c : malformed) {
        SCOPED_TRACE(formatString("$+ $+: $+", int(c.payload[0]), int(c.payload[1]), c.reason));
        Protocol::GreetingHeader answer = answerTo(server, loginBytes(c.payload));
        EXPECT_TRUE(answer.isValid());
        EXPECT_EQ(answer.code, code(Code::LoginProtocolError));
        std::vector<std::string> lines = log.with("Refused login for ''");
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().substr(lines.back().rfind(": ") + 2), std::string(c.reason) + ".");
    }
    // Another build: logins, registrations and unknown requests get code 3.
    for (uint8_t request : {1, 2, 7}) {
        Protocol::GreetingHeader answer = answerTo(server, testutil::greetingBytes(request, otherBuild));
        EXPECT_EQ(answer.code, code(Code::IncompatibleVersion)) << int(request);
        EXPECT_EQ(answer.getVersion(), Version::ofThisBuild);
    }
    // This build with an unknown request, or a wrong magic: closed without a reply.
    std::vector<uint8_t> noMagic = testutil::greetingBytes(1);
    noMagic[0] = 'X';
    for (const std::vector<uint8_t>& bytes : {testutil::greetingBytes(7), noMagic}) {
        bool closed = server.run([&] {
            RawClient client(server.address());
            client.write(bytes);
            return client.closedByPeer();
        });
        EXPECT_TRUE(closed);
    }
    // What the client shows for another build. A server of another build answers after the greeting's
    // header and closes without reading the rest, so the client's login payload may meet a reset
    // connection: it still shows the answer, whether the payload went out before the close or after it.
    Version theirs = otherBuild;
    for (bool payloadAfterClose : {false, true}) {
        EXPECT_EQ(server.run([&] {
            std::string error;
            uint64_t listening = openListeningSocket("127.0.0.1", 0, error);
            std::string address = "127.0.0.1:" + std::to_string(getSocketLocalPort(listening));
            std::promise<void> closed;
            std::thread peer([&] {
                uint64_t accepted = testutil::acceptWithinSeconds(listening);
                Protocol::GreetingHeader answer(3, theirs);
                writeSocket(accepted, reinterpret_cast<const char*>(&answer), 8);
                char sink[1];
                readSocket(accepted, sink, 1);
                closeSocket(accepted);
                closed.set_value();
            });
            PasswordAuthenticator password("alice", "secret");
            GatedAuthenticator authenticator(password, payloadAfterClose ? &closed : nullptr);
            LoginOutcome outcome = connectToServer(address, authenticator);
            peer.join();
            closeSocket(listening);
            return outcome.title + "|" + outcome.text;
        }),
                  formatString("Incompatible server|Your version: $+\nServer version: $+", Version::ofThisBuild,
                               theirs))
            << "payload after the close: " << payloadAfterClose;
    }
}

TEST(LoginTest, RegistrationFollowsTheServersSettings) {
    LoopbackServer server;
    const std::string longName(255, 'n');
    server.addUser("taken", "secret");
    struct Case {
        bool allow, autoApprove;
        const char* name;
        bool accepted;
        const char* title;
        const char* text;
        UserDB::UserState state;
    } cases[] = {
        {false, false, "carol", false, "Could not register", "This server is not accepting new accounts at the moment.",
         UserDB::UserState::Active},
        {true, true, "dave", true, "Account created", "You can now log in.", UserDB::UserState::Active},
        {true, false, "erin", true, "Account created", "An admin will now have to approve it before you can log in.",
         UserDB::UserState::AwaitingApproval},
        {true, true, "taken", false, "Could not register", "This username is already taken.", UserDB::UserState::Active},
        {true, true, "bad name", false, "Could not register",
         "This username contains illegal characters! Only digits, letters, and -_ allowed.", UserDB::UserState::Active},
        // Names that could never log in or be named in a command.
        {true, true, "", false, "Could not register", "The username cannot be empty!", UserDB::UserState::Active},
        {true, true, longName.c_str(), false, "Could not register", "The username may have at most 223 characters.",
         UserDB::UserState::Active},
    };
    for (const Case& c : cases) {
        settings.allowRegisterRequests = c.allow;
        settings.autoApproveRegisterRequests = c.autoApprove;
        RegistrationOutcome outcome = server.run([&] { return registerOnServer(server.address(), c.name, "pw"); });
        EXPECT_EQ(outcome.kind, RegistrationOutcome::Kind::Finished) << c.name;
        EXPECT_EQ(outcome.accepted, c.accepted) << c.name;
        EXPECT_EQ(outcome.title, c.title) << c.name;
        EXPECT_EQ(outcome.text, c.text) << c.name;
        UserDB::User user;
        if (c.accepted) {
            ASSERT_TRUE(userDB.getUserInfo(c.name, user)) << c.name;
            EXPECT_EQ(user.state, c.state) << c.name;
            // Remembered without a session.
            auto remembered = getServerSessions();
            ASSERT_FALSE(remembered.empty());
            EXPECT_EQ(remembered.front().getLabel(), std::string(c.name) + "@" + server.address());
            EXPECT_TRUE(remembered.front().sessionId.isZero());
        } else if (std::string(c.name) != "taken") {
            EXPECT_FALSE(userDB.getUserInfo(c.name, user)) << c.name;
        }
    }
    settings.allowRegisterRequests = false;
    settings.autoApproveRegisterRequests = false;
    // The auto-approved account logs in with its password; no empty name does.
    LoginOutcome login = passwordLogin(server, "dave", "pw");
    EXPECT_EQ(login.kind, Kind::Connected);
    closeConnection(login);
    EXPECT_EQ(passwordLogin(server, "", "pw").text, "Wrong username or password.");
}

// The bytes of a password login after its greeting.
std::vector<uint8_t> passwordLoginBytes(const std::string& name, const std::string& password) {
    std::vector<uint8_t> payload = {2, uint8_t(name.size() + password.size() + 1), uint8_t(name.size())};
    payload.insert(payload.end(), name.begin(), name.end());
    payload.insert(payload.end(), password.begin(), password.end());
    return loginBytes(payload);
}

// True when the peer closed the connection within the time.
bool closedWithin(uint64_t socket, int milliseconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd entry{static_cast<int>(socket), POLLIN, 0};
        if (poll(&entry, 1, int(left.count())) <= 0) continue;
        char byte;
        ssize_t got = recv(static_cast<int>(socket), &byte, 1, MSG_DONTWAIT);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return true;
    }
}

// Logins that all want their password hashed at once: a few are hashed at a
// time, a few more wait, the rest are closed without an answer and logged.
// Unknown names queue as known ones do.
TEST(LoginTest, LoginsThatComeTogetherAreHashedAFewAtATimeAndThoseBeyondTheQueueRefused) {
    testutil::LogCapture log;
    ConnectionAcceptor::Limits limits;
    limits.hashes = 1;
    limits.hashesWaiting = 2;
    LoopbackServer server(limits);
    server.addUser("alice", "secret");
    constexpr int attempts = 12;
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < attempts; ++i) {
        clients.push_back(std::make_unique<RawClient>(server.address()));
        std::vector<uint8_t> bytes = passwordLoginBytes(i % 2 ? "alice" : "nobody", "wrong");
        ASSERT_TRUE(clients.back()->write(std::vector<uint8_t>(bytes.begin(), bytes.end() - 1)));
    }
    ASSERT_TRUE(server.serveUntil([&] { return server.acceptor->getHandshakes() == size_t(attempts); }));
    // Every last byte at once.
    for (auto& client : clients) ASSERT_TRUE(client->write({'g'}));
    int answered = 0, closed = 0;
    for (auto& client : clients) {
        Protocol::GreetingHeader answer;
        if (!client->read(answer)) {
            ++closed;
            continue;
        }
        EXPECT_EQ(answer.code, uint8_t(Code::WrongCredentials));
        ++answered;
    }
    // The hash in progress and the two waiting, perhaps one or two more
    // whose last byte came late.
    EXPECT_GE(answered, 3);
    EXPECT_LE(answered, 6);
    EXPECT_EQ(closed, attempts - answered);
    EXPECT_EQ(log.with("the server is busy with other logins").size(), size_t(closed));
    // The pool takes logins again afterwards.
    EXPECT_EQ(passwordLogin(server, "alice", "wrong").text, "Wrong username or password.");
}

// A connection's whole greeting has a deadline, however slowly its bytes
// trickle in; past the cap of greetings in progress a new connection is
// closed at once; and the server answers again once they are gone.
TEST(LoginTest, GreetingsHaveADeadlineAndACap) {
    ConnectionAcceptor::Limits limits = ConnectionAcceptor::defaultLimits();
    limits.handshakes = 3;
    limits.handshakeTime = std::chrono::milliseconds(1500);
    LoopbackServer server(limits);
    {
        std::vector<std::unique_ptr<RawClient>> silent;
        for (int i = 0; i < 3; ++i) silent.push_back(std::make_unique<RawClient>(server.address()));
        ASSERT_TRUE(server.serveUntil([&] { return server.acceptor->getHandshakes() == 3; }));
        RawClient beyond(server.address());
        EXPECT_TRUE(closedWithin(beyond.socket, 1000));
        // Silent ones end at the deadline, well before a read's own time-out.
        for (auto& client : silent) EXPECT_TRUE(closedWithin(client->socket, 10000));
    }
    // One byte every 100 ms of a login that would take 25 s (its last byte
    // never comes).
    RawClient trickling(server.address());
    std::vector<uint8_t> bytes = loginBytes({2, 250, 200});
    bytes.resize(bytes.size() + 249, 'x');
    bool closed = false;
    for (size_t i = 0; i < bytes.size() && !closed; ++i)
        closed = !trickling.write({bytes[i]}) || closedWithin(trickling.socket, 100);
    EXPECT_TRUE(closed);
    ASSERT_TRUE(server.serveUntil([&] { return server.acceptor->getHandshakes() == 0; }));
    Pinger pinger(server.address());
    EXPECT_TRUE(server.serveUntil([&] { return pinger.getState() != Pinger::State::InProgress; }));
    EXPECT_EQ(pinger.getState(), Pinger::State::Answered) << pinger.getError();
}

// Whether a ping sent from the loopback address `source` to the port is
// answered within five seconds.
bool pingAnsweredFrom(const char* source, uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in from{}, to{};
    from.sin_family = to.sin_family = AF_INET;
    inet_pton(AF_INET, source, &from.sin_addr);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    timeval wait{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    const std::vector<uint8_t> ping = testutil::greetingBytes(0);
    Protocol::GreetingHeader answer;
    const bool answered = ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
                          ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
                          ::send(fd, ping.data(), ping.size(), MSG_NOSIGNAL) == ssize_t(ping.size()) &&
                          ::recv(fd, &answer, sizeof answer, MSG_WAITALL) == ssize_t(sizeof answer) &&
                          answer.isValid() && answer.code == uint8_t(Code::PingAnswer);
    ::close(fd);
    return answered;
}

// One address holds at most its share of the greetings in progress: past it
// a new connection from there is closed at once (said once), while another
// address is still greeted; the address has room again once one of its
// greetings has ended.
TEST(LoginTest, OneAddressHoldsAtMostItsShareOfTheGreetings) {
    testutil::LogCapture log;
    ConnectionAcceptor::Limits limits = ConnectionAcceptor::defaultLimits();
    limits.handshakes = 6;
    limits.handshakesPerAddress = 2;
    LoopbackServer server(limits);
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < 2; ++i) held.push_back(std::make_unique<RawClient>(server.address()));
    ASSERT_TRUE(server.serveUntil([&] { return server.acceptor->getHandshakes() == 2; }));
    for (int i = 0; i < 2; ++i) {
        RawClient beyond(server.address());
        EXPECT_TRUE(closedWithin(beyond.socket, 1000)) << i;
    }
    EXPECT_TRUE(pingAnsweredFrom("127.0.0.2", server.port));
    EXPECT_EQ(log.with("No room for another greeting from [::ffff:127.0.0.1] (2 in progress from it)").size(), 1u);
    held.pop_back();
    ASSERT_TRUE(server.serveUntil([&] { return server.acceptor->getHandshakes() == 1; }));
    EXPECT_TRUE(pingAnsweredFrom("127.0.0.1", server.port));
}

// Each greeting carries its lengths in single bytes: a name and password that
// do not fit are refused before connecting, saying what is too long.
TEST(LoginTest, CredentialsTooLongForTheirGreetingAreRefusedBeforeConnecting) {
    using Greeting = CredentialGreeting;
    const std::string together = "The user name and the password are too long: at most 254 bytes together.";
    const std::string sessionName = "The user name is too long: at most 223 bytes.";
    const std::string name = "The user name is too long: at most 255 bytes.";
    const std::string password = "The password is too long: at most 255 bytes.";
    const std::string both = "The user name and the password are too long: at most 255 bytes each.";
    struct Case {
        Greeting greeting;
        size_t nameLength, passwordLength;
        std::optional<std::string> error;
    } cases[] = {
        {Greeting::PasswordLogin, 200, 54, std::nullopt},
        {Greeting::PasswordLogin, 254, 0, std::nullopt},
        {Greeting::PasswordLogin, 200, 55, together},
        {Greeting::PasswordLogin, 1, 254, together},
        {Greeting::SessionLogin, 223, 0, std::nullopt},
        {Greeting::SessionLogin, 224, 0, sessionName},
        {Greeting::Registration, 255, 255, std::nullopt},
        {Greeting::Registration, 256, 1, name},
        {Greeting::Registration, 1, 256, password},
        {Greeting::Registration, 256, 256, both},
    };
    // A port that takes connections nobody answers: a client that greeted it
    // would wait for the answer and say the server disconnected.
    std::string error;
    uint64_t listening = openListeningSocket("127.0.0.1", 0, error);
    ASSERT_NE(listening, invalidSocket) << error;
    const std::string address = "127.0.0.1:" + std::to_string(getSocketLocalPort(listening));
    setSocketWaitLimit(2000);
    for (const Case& c : cases) {
        const std::string user(c.nameLength, 'n'), pass(c.passwordLength, 'p');
        const std::string label = std::to_string(int(c.greeting)) + ": " + std::to_string(c.nameLength) + " + " +
                                  std::to_string(c.passwordLength);
        EXPECT_EQ(credentialLengthError(c.greeting, user, pass), c.error) << label;
        if (!c.error) continue;
        std::string shown;
        if (c.greeting == Greeting::Registration) {
            RegistrationOutcome outcome = registerOnServer(address, user, pass);
            EXPECT_EQ(outcome.kind, RegistrationOutcome::Kind::Finished) << label;
            shown = outcome.title + "|" + outcome.text;
            EXPECT_EQ(shown, "Could not register|" + *c.error) << label;
        } else {
            PasswordAuthenticator byPassword(user, pass);
            SessionAuthenticator bySession(user, UserDB::SessionID{});
            Authenticator& authenticator =
                c.greeting == Greeting::PasswordLogin ? static_cast<Authenticator&>(byPassword) : bySession;
            LoginOutcome outcome = connectToServer(address, authenticator);
            EXPECT_EQ(outcome.kind, Kind::Message) << label;
            EXPECT_EQ(outcome.title + "|" + outcome.text, "Could not log in|" + *c.error) << label;
        }
        uint64_t connected = acceptConnection(listening);
        EXPECT_EQ(connected, invalidSocket) << label;
        if (connected != invalidSocket) closeSocket(connected);
    }
    setSocketWaitLimit(20000);
    closeSocket(listening);
}

TEST(LoginTest, PingsAnswerWithVersionAndMotto) {
    LoopbackServer server;
    std::string savedMotto = settings.motto;
    auto pingOnce = [&](const std::string& address) {
        Pinger pinger(address);
        EXPECT_TRUE(server.serveUntil([&] { return pinger.getState() != Pinger::State::InProgress; }));
        return std::tuple{pinger.getState(), pinger.getError(), pinger.getMotto(), pinger.getServerVersion(),
                          pinger.getResolvedAddr()};
    };
    for (std::string motto : {std::string("Hello"), std::string(32, 'm'), std::string(40, 'x')}) {
        settings.motto = motto;
        auto [state, error, got, version, resolved] = pingOnce(server.address());
        EXPECT_EQ(state, Pinger::State::Answered) << error;
        EXPECT_EQ(got, motto.substr(0, 32));
        EXPECT_EQ(version, Version::ofThisBuild);
        EXPECT_EQ(resolved, "[::ffff:127.0.0.1]:" + std::to_string(server.port));
    }
    settings.motto = "Hello";
    // A client of another build is answered too, with the motto's 32 bytes zero-filled.
    std::vector<uint8_t> reply = server.run([&] {
        RawClient client(server.address());
        client.write(testutil::greetingBytes(0, otherBuild));
        std::vector<uint8_t> bytes(40);
        if (!readSocket(client.socket, reinterpret_cast<char*>(bytes.data()), 40)) bytes.clear();
        return bytes;
    });
    ASSERT_EQ(reply.size(), 40u);
    EXPECT_EQ(std::string(reply.begin() + 8, reply.begin() + 13), "Hello");
    EXPECT_EQ(std::vector<uint8_t>(reply.begin() + 13, reply.end()), std::vector<uint8_t>(27, 0));
    settings.motto = savedMotto;

    // A closed port, and peers that answer wrongly or hang up early.
    std::string error;
    uint64_t closed = openListeningSocket("127.0.0.1", 0, error);
    std::string closedAddress = "127.0.0.1:" + std::to_string(getSocketLocalPort(closed));
    closeSocket(closed);
    EXPECT_EQ(std::get<1>(pingOnce(closedAddress)), "Connection failed.");
    EXPECT_EQ(std::get<1>(pingOnce("127.0.0.1:notaport")), "Failed to resolve the server address.");
    struct Peer {
        std::vector<uint8_t> answer;
        const char* error;
    } peers[] = {
        {testutil::greetingBytes(3), "Invalid server greeting."},
        {[] {
             auto b = testutil::greetingBytes(0);
             b[1] = 'X';
             return b;
         }(),
         "Invalid server greeting."},
        {testutil::greetingBytes(0), "Connection interrupted."},
    };
    for (const Peer& peer : peers) {
        uint64_t listening = openListeningSocket("127.0.0.1", 0, error);
        std::thread answering([&] {
            uint64_t accepted = testutil::acceptWithinSeconds(listening);
            char greeting[8];
            readSocket(accepted, greeting, 8);
            writeSocket(accepted, reinterpret_cast<const char*>(peer.answer.data()), 8);
            closeSocket(accepted);
        });
        auto result = pingOnce("127.0.0.1:" + std::to_string(getSocketLocalPort(listening)));
        answering.join();
        closeSocket(listening);
        EXPECT_EQ(std::get<0>(result), Pinger::State::Failed);
        EXPECT_EQ(std::get<1>(result), peer.error);
    }
    // A pinger dropped at once leaves its thread to finish alone.
    { Pinger dropped(server.address()); }
}

// A server that accepts the login, then claims a player record larger than a
// client takes (or breaks off): the client shows the disconnection without
// reserving what was claimed, and keeps the session id it was given.
TEST(LoginTest, ClientRefusesALoginReplyThatClaimsTooMuch) {
    for (uint32_t claimed : {0xFFFFFFFFu, maxLoginPlayerData + 1, 100u}) {
        std::string error;
        uint64_t listening = openListeningSocket("127.0.0.1", 0, error);
        std::string address = "127.0.0.1:" + std::to_string(getSocketLocalPort(listening));
        std::thread peer([&] {
            uint64_t accepted = testutil::acceptWithinSeconds(listening);
            std::vector<uint8_t> reply = testutil::greetingBytes(2);
            reply.resize(reply.size() + 32, 0x42);  // the session id
            reply.resize(reply.size() + 24, 0);     // weather seed, world time, entity id
            for (int k = 0; k < 4; ++k) reply.push_back(uint8_t(claimed >> (8 * k)));
            reply.resize(reply.size() + 10, 0);     // ten bytes of the record, then the end
            writeSocket(accepted, reinterpret_cast<const char*>(reply.data()), uint32_t(reply.size()));
            // Like a server, it takes in all the client sends before letting go: closing with the client's
            // login still unread would reset the connection, and the client's write of it could fail
            // before the reply was read.
            finishSocketWrites(accepted);
            char sink;
            while (readSocket(accepted, &sink, 1)) {
            }
            closeSocket(accepted);
        });
        PasswordAuthenticator authenticator("alice", "pw");
        LoginOutcome outcome = connectToServer(address, authenticator);
        peer.join();
        closeSocket(listening);
        EXPECT_EQ(outcome.kind, Kind::Message);
        EXPECT_EQ(outcome.title + "|" + outcome.text, "Could not connect|Server disconnected.");
        EXPECT_EQ(getLastKnownSessionID(address, "alice").bytes[0], 0x42);
    }
}

} // namespace login_test
