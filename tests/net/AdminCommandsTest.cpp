// The administration commands of the dedicated server's world, typed as
// chat lines by connected players: each with words that fit and words that
// do not, with and without the administrator permission, checking the
// replies, the user database and the online players' permissions after
// each. The host here carries out kick, ban, unban, grant and revoke on the
// user database as the server's world does, and records whom it removes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <tuple>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

#include "controllers/ControllerRegistry.h"
#include "core/Format.h"
#include "core/Settings.h"
#include "entities/Player.h"
#include "net/IServerAdministration.h"
#include "net/UserDB.h"
#include "support/ChatRecorder.h"
#include "support/LogCapture.h"
#include "support/NetFixtures.h"
#include "support/PlayerFixtures.h"
#include "support/TestUtil.h"

namespace admin_commands_test {

using testutil::ChatLine;
using testutil::echoLine;
using testutil::errorLine;
using testutil::helpLine;
using testutil::successLine;
using Lines = std::vector<ChatLine>;

// The server world's administration, stood in for over the user database:
// the commands the server world registers reach these overrides.
class AdminHost : public testutil::ServerBlockWorld {
public:

    // Returns false when the named player is not online, which the command turns into "Player
    // 'offline1' is not logged in." On success it only records "name: reason". The player stays in
    // the world, so later rows can kick or ban the same user1 again.
    bool kick(const std::string& name, const std::string& reason) override {
        if (!getPlayer(name)) return false;
        kicks.push_back(name + ": " + reason);
        return true;
    }
    // An empty string means success, and any other text is the cause the command quotes, as in
    // "Cannot ban 'nobody': User does not exist." The database goes first, so a failed ban records
    // no removal. Banning an account that is not online succeeds without one.
    std::string ban(const std::string& name) override {
        std::string error = userDB.banUser(name);
        if (!error.empty()) return error;
        if (getPlayer(name)) kicks.push_back(name + ": You've been banned.");
        return "";
    }
    std::string unban(const std::string& name) override { return userDB.unbanUser(name); }
    // Permissions live in two places, the stored account and the online player. The database is
    // changed first, and a false from it leaves the player untouched. For an account that is
    // offline, such as offline1, only the stored set changes.
    bool grantPermission(const std::string& name, UserPermission permission) override {
        if (!userDB.grantPermission(name, permission)) return false;
        if (auto player = getPlayer(name)) {
            // This is a copy, so the change reaches the player only through setPermissions.
            UserPermissions held = player->getPermissions();
            held += permission;
            player->setPermissions(held);
        }
        return true;
    }
    // The mirror of grantPermission: the stored set first, then the online player's, so that a
    // revoked permission stops working without a new login.
    bool revokePermission(const std::string& name, UserPermission permission) override {
        if (!userDB.revokePermission(name, permission)) return false;
        if (auto player = getPlayer(name)) {
            UserPermissions held = player->getPermissions();
            held -= permission;
            player->setPermissions(held);
        }
        return true;
    }

    // Entries of the form "name: text", added by kick() and ban() and emptied by the fixture's
    // state().
    std::vector<std::string> kicks;
};

// The names of the permissions in the set.
std::string permissionNames(UserPermissions held) {
    std::string text;
    // The order follows the userPermissionNames table, not the order of granting, so equal sets
    // give equal text. The comma goes before each name but the first: Kick and Teleport give
    // "Kick,Teleport", and an empty set gives "".
    for (const UserPermissionName& entry : userPermissionNames)
        if (held.contains(entry.permission)) text += std::string(text.empty() ? "" : ",") + entry.name;
    return text;
}

// Sets up four accounts, of which admin1 and user1 are also online players with a chat recorder
// each. offline1 is approved but not in the world, and waiting is still to be approved. The tests
// type lines through type() and compare state() before and after.
class AdminCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A relative path, which falls inside the temporary directory because the cwd member is
        // built before SetUp runs.
        std::filesystem::create_directories("server");
        userDB.create();
        userDB.setClock(nullptr);
        testutil::playerItems();
        controllerRegistry.registerAllControllers();
        // The settings are global, so the two values changed for creating the accounts are kept
        // here and put back after the loop.
        const bool allow = settings.allowRegisterRequests, autoApprove = settings.autoApproveRegisterRequests;
        settings.allowRegisterRequests = true;
        for (const auto& [name, admin, approved] : {std::tuple{"admin1", true, true}, std::tuple{"user1", false, true},
                                                    std::tuple{"offline1", false, true},
                                                    std::tuple{"waiting", false, false}}) {
            // Auto-approval is switched per account: on for the first three, off for "waiting",
            // which therefore stays pending until a test approves it.
            settings.autoApproveRegisterRequests = approved;
            UserDB::CreateUserResult created = userDB.createUser(name, "secret", admin);
            ASSERT_TRUE(created.ok) << created.message;
        }
        settings.allowRegisterRequests = allow;
        settings.autoApproveRegisterRequests = autoApprove;
        UserDB::User account;
        // The account is read back so that the online admin1 starts with just the permissions its
        // creation stored. user1 starts with the empty set, like its account.
        ASSERT_TRUE(userDB.getUserInfo("admin1", account));
        // The commands are typed far faster than a player may.
        host.setChatRate(1000, 1000);
        admin = host.addPlayer("admin1", account.permissions);
        user = host.addPlayer("user1", {});
        adminChat = std::make_unique<testutil::ChatRecorder>(*admin);
        userChat = std::make_unique<testutil::ChatRecorder>(*user);
    }

    // The line as a client's chat message: code 6 and the text.
    Lines type(Player& player, testutil::ChatRecorder& chat, const std::string& line) {
        // The code takes four bytes, lowest first. The text follows without a terminator, so its
        // length comes from the message size alone.
        std::vector<uint8_t> message = {6, 0, 0, 0};
        message.insert(message.end(), line.begin(), line.end());
        // The sender is given by the id beside the message, not by the message itself. The line
        // thus takes the host's own path for a client's message, and the replies are then taken
        // from the recorder passed in, which must be that of the same player.
        host.deliverPeerEntityMessage(player.getId(), message.data(), message.size());
        return chat.take();
    }

    // Every account's state and permissions, the online players'
    // permissions, and whom the host removed since the last call.
    using Snapshot = std::map<std::string, std::string>;
    // Calling this empties host.kicks, so a removal shows up in one snapshot only. The "kicked"
    // key exists only when something was recorded, which lets a refused kick compare equal to the
    // snapshot before it.
    Snapshot state() {
        Snapshot out;
        for (const char* name : {"admin1", "user1", "offline1", "waiting"}) {
            UserDB::User account;
            EXPECT_TRUE(userDB.getUserInfo(name, account));
            // The state's number, a space and the names. An account without permissions keeps the
            // trailing space, so expected entries must be built with the same format.
            out[name] = formatString("$+ $+", int(account.state), permissionNames(account.permissions));
        }
        out["online admin1"] = permissionNames(admin->getPermissions());
        out["online user1"] = permissionNames(user->getPermissions());
        for (const std::string& kick : std::exchange(host.kicks, {})) out["kicked"] += kick;
        return out;
    }

    // The order of these members matters: cwd needs dir's path, and since destruction runs in
    // reverse, the recorders go before the players they were made from, and cwd goes before dir.
    testutil::LogCapture log;
    testutil::TempDir dir;
    testutil::ScopedCwd cwd{dir.path()};
    AdminHost host;
    std::shared_ptr<Player> admin, user;
    std::unique_ptr<testutil::ChatRecorder> adminChat, userChat;
};

TEST_F(AdminCommandsTest, EachCommandAnswersAndChangesTheAccounts) {
    const std::string adminPerms = "ApproveNewUsers,ConfigServer,Debug,Kick,ManagePerms,BanUsers,UnbanUsers";
    // An account's entry of state().
    auto account = [](const char* name, UserDB::UserState s, const std::string& perms) {
        return std::pair<std::string, std::string>(name, formatString("$+ $+", int(s), perms));
    };
    using State = UserDB::UserState;
    using Change = std::pair<std::string, std::string>;
    // The rows run in order on the same accounts, and each builds on those before it. "approve
    // waiting" succeeds once and then fails; user1 gains Kick and Teleport and loses Kick, so its
    // ban shows "Teleport"; offline1 keeps SetFood through ban and unban. Revoking admin1's Kick
    // must stay near the end, since the kicks above need it and the last row expects the refusal.
    const struct {
        std::string line;
        // The lines after the echo, which the loop below puts in front. A successful kick, ban or
        // unban has none here, because this host sends no chat of its own.
        Lines replies;
        std::vector<Change> changed;  // the entries of state() that changed
    } cases[] = {
        {"approve waiting", {successLine("User 'waiting' approved.")}, {account("waiting", State::Active, "")}},
        {"approve waiting", {errorLine("User 'waiting' is not pending approval.")}, {}},
        {"approve user1", {errorLine("User 'user1' is not pending approval.")}, {}},
        {"approve nobody", {errorLine("User 'nobody' is not pending approval.")}, {}},
        {"approve",
         {errorLine("SYNTAX:"), errorLine("  /approve <username> - Approve a user who requested registration.")},
         {}},
        {"kick user1", {}, {{"kicked", "user1: No reason given."}}},
        {"kick user1 'spamming the chat'", {}, {{"kicked", "user1: spamming the chat"}}},
        {"kick user1 spamming", {}, {{"kicked", "user1: spamming"}}},
        {"kick user1 being rude",
         {errorLine("SYNTAX:"), errorLine("  /kick <username> [<reason>] - Kick a player from the game.")},
         {}},
        {"kick offline1", {errorLine("Player 'offline1' is not logged in.")}, {}},
        {"grant user1 manageperms", {errorLine("Unknown permission 'manageperms'.")}, {}},
        {"grant user1 Kick", {successLine("Permission granted.")},
         {account("user1", State::Active, "Kick"), Change{"online user1", "Kick"}}},
        {"grant user1 Teleport", {successLine("Permission granted.")},
         {account("user1", State::Active, "Kick,Teleport"), Change{"online user1", "Kick,Teleport"}}},
        {"grant offline1 SetFood", {successLine("Permission granted.")},
         {account("offline1", State::Active, "SetFood")}},
        {"grant nobody Kick", {errorLine("User 'nobody' does not exist.")}, {}},
        {"grant user1",
         {errorLine("SYNTAX:"), errorLine("  /grant <username> <permission> - Grant a permission to a user.")},
         {}},
        {"revoke admin1 ManagePerms", {errorLine("You cannot revoke your own ManagePerms permission.")}, {}},
        {"revoke user1 Kick", {successLine("Permission revoked.")},
         {account("user1", State::Active, "Teleport"), Change{"online user1", "Teleport"}}},
        {"revoke user1 kick", {errorLine("Unknown permission 'kick'.")}, {}},
        {"revoke nobody Kick", {errorLine("User 'nobody' does not exist.")}, {}},
        {"revoke user1 Kick now",
         {errorLine("SYNTAX:"), errorLine("  /revoke <username> <permission> - Remove a permission from a user.")},
         {}},
        {"ban nobody", {errorLine("Cannot ban 'nobody': User does not exist.")}, {}},
        {"ban admin1", {errorLine("You cannot ban yourself.")}, {}},
        {"ban offline1", {}, {account("offline1", State::Banned, "SetFood")}},
        {"ban user1", {}, {account("user1", State::Banned, "Teleport"), Change{"kicked", "user1: You've been banned."}}},
        {"ban", {errorLine("SYNTAX:"), errorLine("  /ban <username> - Ban a user.")}, {}},
        {"unban offline1", {}, {account("offline1", State::Active, "SetFood")}},
        {"unban offline1", {errorLine("Cannot unban 'offline1': User is not currently banned.")}, {}},
        {"unban nobody", {errorLine("Cannot unban 'nobody': User does not exist.")}, {}},
        {"unban", {errorLine("SYNTAX:"), errorLine("  /unban <username> - Unban a user.")}, {}},
        // Administrators hold none of the world commands' permissions unless
        // granted; they are told how to grant themselves one.
        {"tp 1 2 3",
         {errorLine("You do not have permission to use this command."),
          helpLine("NOTE: You can grant yourself this permission using:"), helpLine("    /grant admin1 Teleport")},
         {}},
        // One's own permissions other than ManagePerms may go, at once.
        {"revoke admin1 Kick", {successLine("Permission revoked.")},
         {account("admin1", State::Active, "ApproveNewUsers,ConfigServer,Debug,ManagePerms,BanUsers,UnbanUsers"),
          Change{"online admin1", "ApproveNewUsers,ConfigServer,Debug,ManagePerms,BanUsers,UnbanUsers"}}},
        {"kick user1",
         {errorLine("You do not have permission to use this command."),
          helpLine("NOTE: You can grant yourself this permission using:"), helpLine("    /grant admin1 Kick")},
         {}},
    };
    // The rows rely on this starting set; the one that revokes Kick expects the same list without
    // that name.
    EXPECT_EQ(permissionNames(admin->getPermissions()), adminPerms);
    for (const auto& c : cases) {
        const Snapshot before = state();
        Lines want = {echoLine("/" + c.line)};
        want.insert(want.end(), c.replies.begin(), c.replies.end());
        EXPECT_EQ(type(*admin, *adminChat, "/" + c.line), want) << c.line;
        // Starting from the full earlier snapshot means that a change to any entry the row does
        // not list fails the comparison too.
        Snapshot expected = before;
        for (const auto& [key, value] : c.changed) expected[key] = value;
        EXPECT_EQ(state(), expected) << c.line;
        // The other player must be told nothing, even when the line kicks, bans or grants to that
        // very player.
        EXPECT_EQ(userChat->take(), Lines{}) << c.line;
    }
    // The two searches do not overlap, since "pending approval" does not contain "approved". The
    // log holds the same sentences as the replies, in the order of the rows.
    EXPECT_EQ(log.with("approved"), std::vector<std::string>{"User 'waiting' approved."});
    EXPECT_EQ(log.with("pending approval"),
              (std::vector<std::string>{"User 'waiting' is not pending approval.", "User 'user1' is not pending approval.",
                                        "User 'nobody' is not pending approval."}));
}

// A player without the administrator permissions gets the permission reply
// from every administration command, whatever the words, and nothing
// changes; the check is made on the host, from the permissions the host
// holds for the player.
TEST_F(AdminCommandsTest, WithoutThePermissionNothingChanges) {
    // Well-formed lines are mixed with malformed ones such as "kick" and "grant user1 Kick x". All
    // must get the permission reply and not the syntax help, which shows that the permission is
    // tested before the words are matched.
    const char* lines[] = {"approve waiting", "kick admin1",          "kick admin1 'go away'", "kick",
                           "grant user1 ManagePerms", "grant user1 Kick x", "revoke admin1 Kick",
                           "ban admin1",        "unban admin1",         "ban"};
    for (const char* line : lines) {
        const Snapshot before = state();
        // No note about granting follows the refusal, as it does for admin1, because user1 does
        // not hold ManagePerms.
        EXPECT_EQ(type(*user, *userChat, std::string("/") + line),
                  (Lines{echoLine(std::string("/") + line),
                         errorLine("You do not have permission to use this command.")}))
            << line;
        EXPECT_EQ(state(), before) << line;
    }
    // These match the first and last entries of lines, so reordering that list means changing them
    // too.
    EXPECT_EQ(log.with("not granted").front(), "[user1]: /approve: Permission 'ApproveNewUsers' not granted.");
    EXPECT_EQ(log.with("not granted").back(), "[user1]: /ban: Permission 'BanUsers' not granted.");
}

// Every command of the server's world and the one permission it requires.
// Holding every permission but that one, the player is refused and told
// which one to grant; holding only that one, the words are matched (they
// fit no variant here, so nothing runs). "help" requires none.
TEST_F(AdminCommandsTest, EachCommandRequiresItsOwnPermissionAndNoOther) {
    // With no words most of these commands fit no variant. "compdump" takes none, so it needs the
    // extra " now" to miss.
    const struct {
        std::string name;
        std::string words; // fitting no variant
        UserPermission permission;
    } cases[] = {
        {"approve", "", UserPermission::ApproveNewUsers},
        {"ban", "", UserPermission::BanUsers},
        {"compdump", " now", UserPermission::Debug},
        {"giveme", "", UserPermission::GiveSelfItems},
        {"grant", "", UserPermission::ManagePerms},
        {"kick", "", UserPermission::Kick},
        {"noclip", "", UserPermission::Noclip},
        {"revoke", "", UserPermission::ManagePerms},
        {"set", "", UserPermission::ConfigServer},
        {"setfood", "", UserPermission::SetFood},
        {"time", "", UserPermission::SetTimeOfDay},
        {"tp", "", UserPermission::Teleport},
        {"unban", "", UserPermission::UnbanUsers},
    };
    UserPermissions every;
    for (const UserPermissionName& entry : userPermissionNames) every += entry.permission;
    // "help" has no row above, so it is entered by hand for the comparison with the registered
    // names.
    std::vector<std::string> named = {"help"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        named.push_back(c.name);
        const std::string line = c.name + c.words;
        UserPermissions only;
        only += c.permission;
        const std::string permission = permissionNames(only);
        // Lines typed as the chat entry hands them to the world's commands.
        auto run = [&](UserPermissions held) {
            // Only the online player's set is replaced, never the stored account, so the snapshot
            // can differ in "online user1" alone.
            user->setPermissions(held);
            host.processCommand(*user, line);
            return userChat->take();
        };
        UserPermissions others = every;
        others -= c.permission;
        const Snapshot before = state();
        Lines refused = {echoLine("/" + line), errorLine("You do not have permission to use this command.")};
        // The note appears only to a player who could act on it. For "grant" and "revoke" the
        // missing permission is ManagePerms itself, so the refusal stands alone; for "kick" the
        // note ends with "/grant user1 Kick".
        if (others.contains(UserPermission::ManagePerms)) {
            refused.push_back(helpLine("NOTE: You can grant yourself this permission using:"));
            refused.push_back(helpLine("    /grant user1 " + permission));
        }
        EXPECT_EQ(run(others), refused);
        Lines reached = run(only);
        // Stops the test before reached[1] could be read past the end. Entry 0 is the echo.
        ASSERT_GE(reached.size(), 2u);
        EXPECT_EQ(reached[1], errorLine("SYNTAX:"));
        Snapshot expected = before;
        // run(only) came last, so its set is the one user1 still holds, whatever the previous
        // round left in the snapshot.
        expected["online user1"] = permission;
        EXPECT_EQ(state(), expected);
    }
    std::vector<std::string> registered;
    for (const auto& [name, command] : host.getChatCommands()) registered.push_back(name);
    std::sort(registered.begin(), registered.end());
    std::sort(named.begin(), named.end());
    // Both lists are sorted, so registration order does not matter. A command added to the world
    // without a row in cases fails here.
    EXPECT_EQ(registered, named);
    // "help" answers whoever asks.
    user->setPermissions({});
    host.processCommand(*user, "help");
    const Lines help = userChat->take();
    ASSERT_GE(help.size(), 2u);
    EXPECT_EQ(help[1], helpLine("Available commands:"));
}

// The help listing of the server's world: every command but "help", by
// name, with a line per variant, whatever the reader may use.
TEST_F(AdminCommandsTest, HelpListsEveryCommandAndVariant) {
    // The same usage lines appear after "SYNTAX:" in the other tests, so a changed description
    // must be edited there as well. "tp" takes two lines, one per variant.
    const Lines want = {
        echoLine("/help"),
        helpLine("Available commands:"),
        helpLine("  /approve <username> - Approve a user who requested registration."),
        helpLine("  /ban <username> - Ban a user."),
        helpLine("  /compdump - Dump debugging information about the current chunk."),
        helpLine("  /giveme <name> [options...] - Give yourself a block or item by internal name."),
        helpLine("  /grant <username> <permission> - Grant a permission to a user."),
        helpLine("  /kick <username> [<reason>] - Kick a player from the game."),
        helpLine("  /noclip <on|off> - Turn noclip mode on or off."),
        helpLine("  /revoke <username> <permission> - Remove a permission from a user."),
        helpLine("  /set <key> <value> - Change a setting."),
        helpLine("  /setfood <item-id> <amount> - Change stomach contents to the specified amount of food."),
        helpLine("  /time <hour> - Set the time to the specified hour."),
        helpLine("  /tp <x> <y> <z> - Teleport yourself to coordinates."),
        helpLine("  /tp <pin> <z> - Teleport yourself to a pin, and a Z coordinate."),
        helpLine("  /unban <username> - Unban a user."),
    };
    // user1 holds no permissions and admin1 only the administrator's, yet both must get the
    // identical list.
    EXPECT_EQ(type(*user, *userChat, "/help"), want);
    EXPECT_EQ(type(*admin, *adminChat, "/help"), want);
}

} // namespace admin_commands_test
