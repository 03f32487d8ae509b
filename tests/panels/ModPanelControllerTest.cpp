// The moderation panel over real connections to a server: an administrator
// opens it with the moderation key and moderates a second player; every
// command is checked against the caller's permissions when it arrives, so
// a permission revoked while the panel is open refuses it; a plain player's
// request opens nothing; calls naming no user or no permission, and a motto
// the settings file would refuse, change nothing. And on the host alone:
// each operation needs its own permission and no other, and an
// administrator can neither revoke his own ManagePerms nor ban himself.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "controllers/ControllerChannel.h"
#include "core/Settings.h"
#include "entities/EntityRegistry.h"
#include "entities/Player.h"
#include "net/ClientLogin.h"
#include "net/PasswordAuthenticator.h"
#include "net/RemoteWorld.h"
#include "panels/ModPanelController.h"
#include "support/LogCapture.h"
#include "support/LoopbackServer.h"
#include "support/PlayerFixtures.h"

namespace mod_panel_controller_test {

using P = UserPermission;

// A client logged in over a socket and its player on the server.
struct Seat {
    std::string name;
    std::shared_ptr<RemoteWorld> world;
    std::shared_ptr<Player> host;

    Player& shown() { return *world->getOurPlayer(); }
    ModPanelController* shownPanel() {
        return dynamic_cast<ModPanelController*>(shown().getControllerChannel(0)->getController());
    }
    ModPanelController* hostPanel() {
        return dynamic_cast<ModPanelController*>(host->getControllerChannel(0)->getController());
    }
    bool saw(const std::string& text) {
        const auto& log = shown().getChatLog();
        return std::any_of(log.begin(), log.end(), [&](const auto& entry) { return entry.text == text; });
    }
};

struct ModLink {
    testutil::LoopbackServer server;
    Settings saved = settings;
    Seat admin, bob;

    ModLink() {
        settings.sessionType = "server";
        testutil::playerItems();
        entityRegistry.registerAllEntities();
        admin = join("admin", true);
        bob = join("bob", false);
    }
    ~ModLink() {
        for (Seat* seat : {&admin, &bob}) {
            seat->world->beginClosing();
            seat->world->close();
            pumpUntil([&] { return seat->world->isShutdownReady(); });
            seat->host.reset();
            seat->world.reset();
        }
        settings = saved;
    }

    Seat join(const std::string& name, bool isAdmin) {
        server.addUser(name, "pw", isAdmin);
        LoginOutcome outcome = server.run([&] {
            PasswordAuthenticator authenticator(name, "pw");
            return connectToServer(server.address(), authenticator);
        });
        EXPECT_EQ(outcome.kind, LoginOutcome::Kind::Connected) << outcome.text;
        return {name, std::make_shared<RemoteWorld>(outcome.connection), server.world.getPlayer(name)};
    }
    // Serves both clients' messages and applies the server's until the
    // condition holds or 20 seconds pass.
    bool pumpUntil(const std::function<bool()>& condition) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            serverCommandQueue.processAllCommands(server.world);
            for (Seat* seat : {&admin, &bob})
                if (seat->world) seat->world->fastUpdate();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // A world step of the administrator's panel, then until a chat line
    // sent after it has reached the administrator's client: everything the
    // host sent has been applied there.
    bool step() {
        if (admin.hostPanel()) admin.host->getControllerChannel(0)->update();
        return roundTrip();
    }
    // A mark through the administrator's client and back: the calls the
    // client sent before it have run on the host.
    bool roundTrip() {
        static int marks = 0;
        const std::string mark = "mark " + std::to_string(++marks);
        admin.shown().sendChat(mark);
        return pumpUntil([&] { return admin.saw("<admin> " + mark); });
    }
    // A chat command typed by bob; true once the expected answer arrived.
    bool bobTypes(const std::string& line, const std::string& answer) {
        bob.shown().sendChat(line);
        return pumpUntil([&] { return bob.saw(answer); });
    }
};

TEST(ModPanelControllerTest, AnAdministratorModeratesOverTheServerWithLivePermissions) {
    ModLink link;
    testutil::LogCapture log;
    const std::string denied = "You do not have permission to use this command.";

    // A plain player's request opens nothing, answers and is logged.
    link.bob.shown().onRequestModPanel();
    ASSERT_TRUE(link.pumpUntil([&] {
        return link.bob.saw("You do not have any admin permissions, cannot open moderation panel.");
    }));
    EXPECT_EQ(link.bob.host->getControllerChannel(0)->getController(), nullptr);
    EXPECT_EQ(link.bob.shown().getControllerChannel(0)->getController(), nullptr);
    EXPECT_EQ(log.with("asked for the moderation panel").size(), 1u);

    // The administrator's key opens the panel on both ends; the first step
    // pushes own permissions, settings and users.
    link.admin.shown().onRequestModPanel();
    ASSERT_TRUE(link.pumpUntil([&] { return link.admin.shownPanel() != nullptr; }));
    ASSERT_NE(link.admin.hostPanel(), nullptr);
    ASSERT_TRUE(link.step());
    ModPanelController& panel = *link.admin.shownPanel();
    EXPECT_EQ(panel.ownPermissions, UserDB::getAdminPerms());
    EXPECT_EQ(panel.userNames, (std::vector<std::string>{"admin", "bob"}));
    EXPECT_EQ(panel.playerInfos.at("bob").status, ServerWorld::PlayerStatus::Online);
    EXPECT_EQ(panel.motto, settings.motto);

    // Granting lets bob use the command; revoking takes it away again.
    ASSERT_TRUE(link.bobTypes("/time 7", denied));
    panel.permissionOp("bob", P::SetTimeOfDay, true);
    ASSERT_TRUE(link.roundTrip());
    EXPECT_TRUE(link.bob.host->hasPermission(P::SetTimeOfDay));
    ASSERT_TRUE(link.bobTypes("/time 7", "Time of day set to 7:00"));
    ASSERT_TRUE(link.step());
    EXPECT_TRUE(panel.playerInfos.at("bob").permissions.contains(P::SetTimeOfDay));
    panel.permissionOp("bob", P::SetTimeOfDay, false);
    ASSERT_TRUE(link.roundTrip());
    EXPECT_FALSE(link.bob.host->hasPermission(P::SetTimeOfDay));

    // Calls naming nobody, or no permission, change nothing.
    UserDB::User before;
    ASSERT_TRUE(userDB.getUserInfo("bob", before));
    panel.permissionOp("nobody", P::Teleport, true);
    panel.permissionOp("", P::Teleport, true);
    panel.permissionOp("bob", static_cast<P>(7), true);
    panel.permissionOp("bob", static_cast<P>(200), true);
    panel.kickOp("nobody", "No reason given.");
    panel.banOp("");
    ASSERT_TRUE(link.roundTrip());
    UserDB::User after;
    ASSERT_TRUE(userDB.getUserInfo("bob", after));
    EXPECT_EQ(after.permissions, before.permissions);
    EXPECT_EQ(link.bob.host->getPermissions(), before.permissions);
    EXPECT_EQ(userDB.getUserNames().size(), 2u);

    // A motto the settings file would refuse is refused here too.
    const std::string motto = settings.motto;
    panel.mottoOp("two\nlines");
    panel.mottoOp("ends in \\");
    ASSERT_TRUE(link.roundTrip());
    EXPECT_EQ(settings.motto, motto);
    panel.mottoOp("Welcome");
    ASSERT_TRUE(link.roundTrip());
    EXPECT_EQ(settings.motto, "Welcome");

    // Permissions revoked elsewhere while the panel stays open refuse its calls.
    ASSERT_TRUE(link.server.world.revokePermission("admin", P::ManagePerms));
    ASSERT_TRUE(link.server.world.revokePermission("admin", P::Kick));
    ASSERT_NE(link.admin.hostPanel(), nullptr);
    panel.permissionOp("bob", P::Teleport, true);
    panel.kickOp("bob", "No reason given.");
    ASSERT_TRUE(link.roundTrip());
    EXPECT_FALSE(link.bob.host->hasPermission(P::Teleport));
    EXPECT_FALSE(link.bob.host->kicked.load());

    // Given back, the kick lands.
    ASSERT_TRUE(link.server.world.grantPermission("admin", P::Kick));
    panel.kickOp("bob", "No reason given.");
    ASSERT_TRUE(link.pumpUntil([&] { return link.server.world.getPlayer("bob") == nullptr; }));
    ASSERT_TRUE(link.step());
    EXPECT_EQ(panel.playerInfos.at("bob").status, ServerWorld::PlayerStatus::Offline);
}

// Every action the panel takes is logged under the administrator's name, as
// a chat command is; a refused one is not logged as taken.
TEST(ModPanelControllerTest, EachActionIsLoggedUnderTheAdministratorsName) {
    ModLink link;
    settings.allowRegisterRequests = true;
    settings.autoApproveRegisterRequests = false;
    ASSERT_TRUE(userDB.createUser("carol", "pw", false).ok);
    link.admin.shown().onRequestModPanel();
    ASSERT_TRUE(link.pumpUntil([&] { return link.admin.shownPanel() != nullptr; }));
    ASSERT_TRUE(link.step());
    ModPanelController& panel = *link.admin.shownPanel();

    testutil::LogCapture log;
    panel.approveOp("carol");
    panel.permissionOp("bob", P::Teleport, true);
    panel.permissionOp("bob", P::Teleport, false);
    panel.mottoOp("Welcome");
    panel.mottoOp("two\nlines");
    panel.autoApproveOp(true);
    panel.allowRegistrationOp(false);
    panel.banOp("carol");
    panel.unbanOp("carol");
    panel.kickOp("bob", "Too loud.");
    ASSERT_TRUE(link.pumpUntil([&] { return link.server.world.getPlayer("bob") == nullptr; }));
    ASSERT_TRUE(link.roundTrip());
    EXPECT_EQ(log.with("moderation panel: "), (std::vector<std::string>{
                         "[admin] moderation panel: approve carol",
                         "[admin] moderation panel: grant bob Teleport",
                         "[admin] moderation panel: revoke bob Teleport",
                         "[admin] moderation panel: motto 'Welcome'",
                         "[admin] moderation panel: approve new accounts at once",
                         "[admin] moderation panel: refuse registration",
                         "[admin] moderation panel: ban carol",
                         "[admin] moderation panel: unban carol",
                         "[admin] moderation panel: kick bob 'Too loud.'",
                     }));
}

// The host's panel of a player holding the given permissions, with no
// client: each operation runs as a call from the client would.
ModPanelController& hostPanelOf(testutil::LoopbackServer& server, const std::string& name, UserPermissions held) {
    server.addUser(name, "pw", false);
    std::shared_ptr<Player> player = server.world.addPlayer(name, held);
    EXPECT_NE(player, nullptr) << name;
    for (const UserPermission permission : {P::ApproveNewUsers, P::ConfigServer, P::Debug, P::Kick, P::ManagePerms,
                                            P::BanUsers, P::UnbanUsers})
        if (held.contains(permission)) userDB.grantPermission(name, permission);
    return dynamic_cast<ModPanelController&>(
        player->getControllerChannel(0)->attach("main:ModPanelController", player->takeStamp()));
}

UserDB::UserState stateOf(const std::string& name) {
    UserDB::User user;
    EXPECT_TRUE(userDB.getUserInfo(name, user)) << name;
    return user.state;
}

bool holds(const std::string& name, UserPermission permission) {
    UserDB::User user;
    return userDB.getUserInfo(name, user) && user.permissions.contains(permission);
}

// Each operation needs its own permission and no other: a caller holding
// every administrator permission but that one changes nothing, a caller
// holding only that one succeeds.
TEST(ModPanelControllerTest, EachOperationNeedsItsOwnPermissionAndNoOther) {
    testutil::LoopbackServer server;
    const Settings saved = settings;
    settings.sessionType = "server";
    auto active = [](const std::string& target) {
        settings.allowRegisterRequests = settings.autoApproveRegisterRequests = true;
        ASSERT_TRUE(userDB.createUser(target, "pw", false).ok);
    };
    const struct {
        const char* name;
        UserPermission needed;
        // Makes the target user (offline) and the state the operation changes.
        std::function<void(const std::string& target)> prepare;
        std::function<void(ModPanelController&, const std::string& target)> call;
        std::function<bool(const std::string& target)> changed;
    } rows[] = {
        {"registration off", P::ConfigServer, [&](const std::string& target) {
             active(target);
             settings.autoApproveRegisterRequests = false;
         },
         [](ModPanelController& panel, const std::string&) { panel.allowRegistrationOp(false); },
         [](const std::string&) { return !settings.allowRegisterRequests; }},
        {"auto-approval on", P::ConfigServer, [&](const std::string& target) {
             active(target);
             settings.autoApproveRegisterRequests = false;
         },
         [](ModPanelController& panel, const std::string&) { panel.autoApproveOp(true); },
         [](const std::string&) { return settings.autoApproveRegisterRequests; }},
        {"motto", P::ConfigServer, [&](const std::string& target) {
             active(target);
             settings.motto = "Before";
         },
         [](ModPanelController& panel, const std::string&) { panel.mottoOp("After"); },
         [](const std::string&) { return settings.motto == "After"; }},
        {"grant", P::ManagePerms, active,
         [](ModPanelController& panel, const std::string& target) { panel.permissionOp(target, P::Teleport, true); },
         [](const std::string& target) { return holds(target, P::Teleport); }},
        {"revoke", P::ManagePerms, [&](const std::string& target) {
             active(target);
             userDB.grantPermission(target, P::Teleport);
         },
         [](ModPanelController& panel, const std::string& target) { panel.permissionOp(target, P::Teleport, false); },
         [](const std::string& target) { return !holds(target, P::Teleport); }},
        {"ban", P::BanUsers, active, [](ModPanelController& panel, const std::string& target) { panel.banOp(target); },
         [](const std::string& target) { return stateOf(target) == UserDB::UserState::Banned; }},
        {"unban", P::UnbanUsers, [&](const std::string& target) {
             active(target);
             userDB.banUser(target);
         },
         [](ModPanelController& panel, const std::string& target) { panel.unbanOp(target); },
         [](const std::string& target) { return stateOf(target) != UserDB::UserState::Banned; }},
        {"approve", P::ApproveNewUsers, [](const std::string& target) {
             settings.allowRegisterRequests = true;
             settings.autoApproveRegisterRequests = false;
             ASSERT_TRUE(userDB.createUser(target, "pw", false).ok);
         },
         [](ModPanelController& panel, const std::string& target) { panel.approveOp(target); },
         [](const std::string& target) { return stateOf(target) == UserDB::UserState::Active; }},
    };
    auto only = [](UserPermission permission) {
        UserPermissions held;
        held += permission;
        return held;
    };
    auto allBut = [](UserPermission permission) {
        UserPermissions held = UserDB::getAdminPerms();
        held -= permission;
        return held;
    };
    int made = 0;
    for (const auto& row : rows) {
        for (bool onlyIt : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (onlyIt ? ", holding only it" : ", holding all but it"));
            const std::string target = "target" + std::to_string(++made);
            row.prepare(target);
            ModPanelController& panel =
                hostPanelOf(server, "caller" + std::to_string(made), onlyIt ? only(row.needed) : allBut(row.needed));
            row.call(panel, target);
            EXPECT_EQ(row.changed(target), onlyIt);
        }
    }
    // A kick lands on an online player only with its permission.
    for (bool onlyIt : {false, true}) {
        const std::string target = onlyIt ? "kicked" : "stays";
        server.addUser(target, "pw", false);
        std::shared_ptr<Player> online = server.world.addPlayer(target, {});
        ModPanelController& panel = hostPanelOf(server, target + "-caller", onlyIt ? only(P::Kick) : allBut(P::Kick));
        panel.kickOp(target, "No reason given.");
        EXPECT_EQ(online->kicked.load(), onlyIt) << target;
    }

    // Nobody takes away their own means of giving it back, nor locks themselves out.
    ModPanelController& admin = hostPanelOf(server, "admin", UserDB::getAdminPerms());
    admin.permissionOp("admin", P::ManagePerms, false);
    EXPECT_TRUE(holds("admin", P::ManagePerms));
    EXPECT_TRUE(admin.getPlayer().hasPermission(P::ManagePerms));
    admin.banOp("admin");
    EXPECT_EQ(stateOf("admin"), UserDB::UserState::Active);
    EXPECT_FALSE(admin.getPlayer().kicked.load());
    // What may not be requested is not approved either.
    settings.allowRegisterRequests = settings.autoApproveRegisterRequests = true;
    admin.allowRegistrationOp(false);
    EXPECT_FALSE(settings.allowRegisterRequests);
    EXPECT_FALSE(settings.autoApproveRegisterRequests);
    settings = saved;
    for (const std::string& name : server.world.getPlayerNames()) server.world.removePlayer(name);
}

} // namespace mod_panel_controller_test
