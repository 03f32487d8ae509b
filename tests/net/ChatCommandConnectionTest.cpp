// Commands typed by logged-in clients over real connections to a server:
// the permissions tested are those of each account as the server holds
// them, and the answers reach only the client that typed the line. The
// administration commands carried out by the server's own world: each one's
// replies, what the others are told, the accounts and the online players
// after it, the kicked and banned player's connection, and the same words
// refused to a plain user.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/Format.h"
#include "core/Settings.h"
#include "net/ClientLogin.h"
#include "net/PasswordAuthenticator.h"
#include "support/ChatRecorder.h"
#include "support/LogCapture.h"
#include "support/LoopbackServer.h"

namespace chat_command_connection_test {

using testutil::ChatLine;
using testutil::echoLine;
using testutil::errorLine;
using testutil::helpLine;
using testutil::LoopbackServer;
using testutil::successLine;
using Bytes = std::vector<uint8_t>;
using Lines = std::vector<ChatLine>;
using Type = Protocol::MessageType;

// Writes the line to the socket as the player's chat message; false when the
// frame cannot be made or written.
template<class Socket>
bool writeChat(Socket socket, uint64_t playerId, const std::string& line) {
    Bytes payload(8);
    std::memcpy(payload.data(), &playerId, 8);
    const uint32_t chat = static_cast<uint32_t>(Player::MessageType::Chat);
    payload.resize(12);
    std::memcpy(payload.data() + 8, &chat, 4);
    payload.insert(payload.end(), line.begin(), line.end());
    uint8_t typeByte;
    if (!Frame::prepare(Type::EntityMessage, payload, typeByte)) return false;
    Bytes frame;
    Frame::append(frame, typeByte, payload.data(), static_cast<uint16_t>(payload.size()));
    return writeSocket(socket, reinterpret_cast<const char*>(frame.data()), uint32_t(frame.size()));
}

// A logged-in client that types chat lines and reads the chat it is sent.
struct Typist : testutil::LoggedInClient {
    Typist(LoopbackServer& server, const std::string& name, bool admin) : LoggedInClient(server, name, admin) {}

    // Sends the line as its player's chat message; the `count` chat lines
    // that follow the echo of the line.
    Lines type(const std::string& line, size_t count) {
        EXPECT_TRUE(writeChat(socket, playerId, line));
        return server.run([&] {
            Lines lines;
            bool echoed = false;
            Protocol::MessageType type;
            Bytes received;
            while (lines.size() < count && Frame::read(socket, type, received) == Frame::ReadResult::Ok) {
                if (type != Type::Chat || received.size() < 3) continue;
                const std::string text(received.begin() + 3, received.end());
                if (echoed) lines.push_back(testutil::ChatRecorder::lineOf(received));
                else echoed = text == line;
            }
            return lines;
        });
    }
};

TEST(ChatCommandConnectionTest, TheServerTestsTheAccountsPermissions) {
    LoopbackServer server;
    // The commands are typed far faster than a player may.
    server.world.setChatRate(1000, 1000);
    testutil::LogCapture log;
    Settings saved = settings;
    settings.sessionType = "server";
    Typist admin(server, "admin1", true);
    Typist plain(server, "plain1", false);
    const std::string denied = "You do not have permission to use this command.";
    const int timeBefore = server.world.getTimeOfDay();

    EXPECT_EQ(plain.type("/time 6", 1), Lines{errorLine(denied)});
    // Administrators hold the server's permissions, not the world commands'.
    EXPECT_EQ(admin.type("/time 6", 3),
              (Lines{errorLine(denied), helpLine("NOTE: You can grant yourself this permission using:"),
                     helpLine("    /grant admin1 SetTimeOfDay")}));
    EXPECT_EQ(server.world.getTimeOfDay(), timeBefore);

    EXPECT_EQ(plain.type("/set motto 'Welcome all'", 1), Lines{errorLine(denied)});
    EXPECT_EQ(settings.motto, saved.motto);
    EXPECT_EQ(admin.type("/set motto 'Welcome all'", 1), Lines{successLine("Changed setting 'motto' to 'Welcome all'.")});
    EXPECT_EQ(settings.motto, "Welcome all");

    EXPECT_EQ(plain.type("/help me", 2), (Lines{errorLine("SYNTAX:"), errorLine("  /help - List the chat commands.")}));
    EXPECT_EQ(plain.type("/TP 1 2 3", 1), Lines{errorLine("Unknown command 'TP'")});
    settings = saved;
}

// A connection logged in to an account that exists, which may leave and
// come back; it types chat lines and reads what the server sends it.
struct Seat {
    LoopbackServer& server;
    std::string name;
    uint64_t socket = invalidSocket;
    uint64_t playerId = 0;
    int marks = 0;

    Seat(LoopbackServer& server, std::string name) : server(server), name(std::move(name)) {}
    ~Seat() { leave(); }
    Seat(const Seat&) = delete;
    Seat& operator=(const Seat&) = delete;

    LoginOutcome logIn() {
        LoginOutcome outcome = server.run([&] {
            PasswordAuthenticator authenticator(name, "pw");
            return connectToServer(server.address(), authenticator);
        });
        if (outcome.kind == LoginOutcome::Kind::Connected) {
            socket = outcome.connection.socket;
            playerId = outcome.connection.playerId;
        }
        return outcome;
    }
    void leave() {
        if (socket != invalidSocket) closeSocket(socket);
        socket = invalidSocket;
    }
    bool online() const { return socket != invalidSocket; }

    // The line as the player's chat message.
    void say(const std::string& line) {
        ASSERT_TRUE(writeChat(socket, playerId, line));
    }
    // A plain chat line nobody else says: every answer to what this seat
    // said before reaches every player ahead of its broadcast.
    ChatLine mark() {
        const std::string text = "mark " + std::to_string(++marks);
        say(text);
        return ChatLine{"plain", formatString("<$+> $+", name, text)};
    }
    // The chat lines that arrive before `until`, read on a thread other than
    // the server's; a kick ends the reading with a line "kicked" holding the
    // reason, the connection's end with a line "closed".
    Lines readUntil(const ChatLine& until) {
        Lines lines;
        Protocol::MessageType type;
        Bytes received;
        while (Frame::read(socket, type, received) == Frame::ReadResult::Ok) {
            if (type == Type::KickedFromServer) {
                lines.push_back({"kicked", std::string(received.begin(), received.end())});
                return lines;
            }
            if (type != Type::Chat || received.size() < 3) continue;
            ChatLine line = testutil::ChatRecorder::lineOf(received);
            if (line == until) return lines;
            lines.push_back(line);
        }
        lines.push_back({"closed", ""});
        return lines;
    }
};

ChatLine warningLine(std::string text) {
    return {"warning", std::move(text)};
}

TEST(ChatCommandConnectionTest, AdministrationCommandsActThroughTheServersWorldAndAPlainUserIsRefused) {
    LoopbackServer server;
    // The commands are typed far faster than a player may.
    server.world.setChatRate(1000, 1000);
    testutil::LogCapture log;
    // No connection ends for being idle while the test runs: a kicked
    // player's must end because the server ends it.
    setSocketWaitLimit(60000);
    server.addUser("admin1", "pw", true);
    server.addUser("user1", "pw", false);
    server.addUser("offline1", "pw", false);
    {
        const bool allow = settings.allowRegisterRequests, autoApprove = settings.autoApproveRegisterRequests;
        settings.allowRegisterRequests = true;
        settings.autoApproveRegisterRequests = false;
        UserDB::CreateUserResult created = userDB.createUser("waiting", "pw", false);
        settings.allowRegisterRequests = allow;
        settings.autoApproveRegisterRequests = autoApprove;
        ASSERT_TRUE(created.ok) << created.message;
    }
    Seat admin(server, "admin1"), user(server, "user1");
    ASSERT_EQ(admin.logIn().kind, LoginOutcome::Kind::Connected);
    ASSERT_EQ(user.logIn().kind, LoginOutcome::Kind::Connected);
    {
        const ChatLine mark = user.mark();
        EXPECT_EQ(server.run([&] { return admin.readUntil(mark); }), Lines{successLine("'user1' joined the game.")});
        EXPECT_EQ(server.run([&] { return user.readUntil(mark); }), Lines{});
    }

    // Every account's state and permissions, and who is online with what.
    using Snapshot = std::map<std::string, std::string>;
    auto state = [&] {
        Snapshot out;
        for (const char* name : {"admin1", "user1", "offline1", "waiting"}) {
            UserDB::User account;
            EXPECT_TRUE(userDB.getUserInfo(name, account));
            const char* held = account.state == UserDB::UserState::Banned             ? "banned"
                               : account.state == UserDB::UserState::AwaitingApproval ? "waiting"
                                                                                      : "active";
            out[name] = formatString("$+ $+", held, account.permissions.unpack());
        }
        for (const std::string& name : server.world.getPlayerNames())
            out["online " + name] = std::to_string(server.world.getPlayer(name)->getPermissions().unpack());
        return out;
    };
    auto perms = [](std::initializer_list<UserPermission> list) {
        UserPermissions set;
        for (UserPermission p : list) set += p;
        return std::to_string(set.unpack());
    };
    const std::string adminPerms = [&] {
        UserDB::User account;
        userDB.getUserInfo("admin1", account);
        return std::to_string(account.permissions.unpack());
    }();
    using Change = std::pair<std::string, std::string>;
    const Change userOffline{"online user1", ""};
    // What becomes of user1: stays online, is removed and logs in again, is
    // removed and refused at the log-in, or logs in after the line.
    enum class Then { Stays, Removed, LoginRefused, LogsIn };
    const std::string denied = "You do not have permission to use this command.";
    const struct {
        Seat* by;
        std::string line;
        Lines typerSees;  // after the echo of the line
        Lines otherSees;  // the other seat, when it stays online
        std::vector<Change> changed;
        bool refusedToPlainUser;  // typed by user1 first, refused, nothing changes
        Then then = Then::Stays;  // what becomes of user1
    } rows[] = {
        {&admin, "approve waiting", {successLine("User 'waiting' approved.")}, {}, {{"waiting", "active 0"}}, true},
        {&admin, "approve waiting", {errorLine("User 'waiting' is not pending approval.")}, {}, {}, true},
        {&admin, "kick offline1", {errorLine("Player 'offline1' is not logged in.")}, {}, {}, true},
        {&admin, "kick user1 'spamming the chat'",
         {warningLine("Player 'user1' was kicked from the game."), successLine("'user1' left the game.")},
         {{"kicked", "spamming the chat"}}, {userOffline}, true, Then::Removed},
        {&admin, "grant user1 manageperms", {errorLine("Unknown permission 'manageperms'.")}, {}, {}, true},
        {&admin, "grant nobody Teleport", {errorLine("User 'nobody' does not exist.")}, {}, {}, true},
        // A permission granted reaches the online player at once, silently.
        {&user, "tp 1 2 3", {errorLine(denied)}, {}, {}, false},
        {&admin, "grant user1 Teleport", {successLine("Permission granted.")}, {},
         {{"user1", "active " + perms({UserPermission::Teleport})}, {"online user1", perms({UserPermission::Teleport})}},
         true},
        {&user, "tp 1 2 3", {successLine("Teleported to (1.500000, 2.500000, 3.500000)")}, {}, {}, false},
        {&admin, "revoke admin1 ManagePerms", {errorLine("You cannot revoke your own ManagePerms permission.")}, {},
         {}, false},
        {&admin, "revoke user1 Teleport", {successLine("Permission revoked.")}, {},
         {{"user1", "active 0"}, {"online user1", "0"}}, true},
        {&user, "tp 1 2 3", {errorLine(denied)}, {}, {}, false},
        {&admin, "ban nobody", {errorLine("Cannot ban 'nobody': User does not exist.")}, {}, {}, true},
        {&admin, "ban user1",
         {warningLine("Player 'user1' has been banned."), successLine("'user1' left the game.")},
         {{"kicked", "You've been banned."}}, {{"user1", "banned 0"}, userOffline}, true, Then::LoginRefused},
        {&admin, "unban user1", {successLine("Player 'user1' has been unbanned.")}, {}, {{"user1", "active 0"}}, false,
         Then::LogsIn},
        {&admin, "unban user1", {errorLine("Cannot unban 'user1': User is not currently banned.")}, {}, {}, true},
        {&admin, "ban", {errorLine("SYNTAX:"), errorLine("  /ban <username> - Ban a user.")}, {}, {}, true},
    };
    for (const auto& row : rows) {
        const std::string line = "/" + row.line;
        if (row.refusedToPlainUser) {
            const Snapshot before = state();
            user.say(line);
            const ChatLine mark = user.mark();
            EXPECT_EQ(server.run([&] { return user.readUntil(mark); }), (Lines{echoLine(line), errorLine(denied)}))
                << line;
            EXPECT_EQ(server.run([&] { return admin.readUntil(mark); }), Lines{}) << line;
            EXPECT_EQ(state(), before) << line;
        }
        Snapshot expected = state();
        Seat& typer = *row.by;
        Seat& other = &typer == &admin ? user : admin;
        typer.say(line);
        if (row.then == Then::Removed || row.then == Then::LoginRefused) {
            ASSERT_TRUE(server.serveUntil([&] { return server.world.getPlayer("user1") == nullptr; })) << line;
        }
        const ChatLine mark = typer.mark();
        Lines want = {echoLine(line)};
        want.insert(want.end(), row.typerSees.begin(), row.typerSees.end());
        EXPECT_EQ(server.run([&] { return typer.readUntil(mark); }), want) << line;
        if (other.online()) {
            EXPECT_EQ(server.run([&] { return other.readUntil(mark); }), row.otherSees) << line;
        }
        for (const auto& [key, value] : row.changed) {
            if (value.empty()) expected.erase(key);
            else expected[key] = value;
        }
        EXPECT_EQ(state(), expected) << line;
        if (row.then == Then::Removed || row.then == Then::LoginRefused) {
            user.leave();
            if (row.then == Then::LoginRefused) {
                LoginOutcome refused = user.logIn();
                EXPECT_EQ(refused.kind, LoginOutcome::Kind::Message) << line;
                EXPECT_EQ(refused.text, "You are banned from this server.") << line;
                EXPECT_FALSE(user.online());
            }
        }
        if (row.then == Then::Removed || row.then == Then::LogsIn) {
            ASSERT_EQ(user.logIn().kind, LoginOutcome::Kind::Connected) << line;
            const ChatLine joined = user.mark();
            EXPECT_EQ(server.run([&] { return admin.readUntil(joined); }),
                      Lines{successLine("'user1' joined the game.")});
            EXPECT_EQ(server.run([&] { return user.readUntil(joined); }), Lines{});
        }
    }
    EXPECT_EQ(log.with("User 'waiting' approved.").size(), 1u);
    EXPECT_TRUE(log.with("has been disconnected").empty());
}

} // namespace chat_command_connection_test
