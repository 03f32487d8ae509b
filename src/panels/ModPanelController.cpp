/*
 * Lets a player administer the server from a panel, with the host checking each request. Host
 * operations first test the caller's permission, then their arguments, and then log and carry out
 * the action through the settings, the user database or the server world. update() compares those
 * sources with the mirrored fields and sends the client whichever group differs: own permissions,
 * settings or users. Changes made elsewhere, such as in another moderator's panel, therefore reach
 * this one by the same route.
 */
#include "panels/ModPanelController.h"

#include <algorithm>

#include "core/Log.h"
#include "core/Settings.h"
#include "core/Format.h"
#include "entities/Player.h"
#include "net/UserDB.h"

ModPanelController::ModPanelController(ControllerChannel& channel)
    : Controller(channel),
      ownPermsOp(this, RunsOn::Client, [this](UserPermissions permissions) { ownPermissions = permissions; }),
      settingsOp(this, RunsOn::Client,
                 [this](bool allow, bool approve, std::string text) {
                     allowRegistration = allow;
                     autoApprove = approve;
                     motto = std::move(text);
                 }),
      allowRegistrationOp(this, RunsOn::Host,
                          [this](bool allow) {
                              if (!allowed(UserPermission::ConfigServer, "change the registration setting")) return;
                              logAction(allow ? "allow registration" : "refuse registration");
                              // Only the registration mirror is updated with the setting. If both
                              // settings were on, refusing registration leaves autoApprove true
                              // here but false in the settings, so the next update() notices and
                              // sends the client both values as false.
                              settings.allowRegisterRequests = allowRegistration = allow;
                              // Nothing is approved that may not be requested.
                              if (!allow) settings.autoApproveRegisterRequests = false;
                              settings.save();
                          }),
      autoApproveOp(this, RunsOn::Host,
                    [this](bool approve) {
                        if (!allowed(UserPermission::ConfigServer, "change the approval setting")) return;
                        logAction(approve ? "approve new accounts at once" : "approve new accounts by hand");
                        settings.autoApproveRegisterRequests = autoApprove = approve;
                        settings.save();
                    }),
      mottoOp(this, RunsOn::Host,
              [this](std::string text) {
                  if (!allowed(UserPermission::ConfigServer, "change the motto")) return;
                  // The settings file's own rule: a refused text changes nothing.
                  std::string error = settings.set("motto", std::move(text), false);
                  // An empty error string means the text was accepted. On refusal the mirror and
                  // the file stay as they were.
                  if (!error.empty()) {
                      getWorld().onRefusedRequest(getPlayer(),
                                                  Log::sanitize(formatString("'$+' could not change the motto: $+",
                                                                             getPlayer().getName(), error)));
                      return;
                  }
                  // Read back from the settings because the text was moved into set(); the mirror
                  // then matches what update() compares with.
                  motto = settings.motto;
                  logAction(formatString("motto '$+'", Log::excerpt(motto)));
                  settings.save();
              }),
      usersOp(this, RunsOn::Client,
              [this](std::vector<std::string> names, PlayerInfos infos) {
                  userNames = std::move(names);
                  playerInfos = std::move(infos);
              }),
      permissionOp(this, RunsOn::Host,
                   [this](std::string user, UserPermission permission, bool grant) {
                       if (!allowed(UserPermission::ManagePerms, "change permissions")) return;
                       // The enum comes from the client and may hold a value with no name, so it
                       // is checked before it is logged or applied.
                       if (!isKnownPermission(permission)) {
                           getWorld().onRefusedRequest(
                               getPlayer(), formatString("'$+' named an unknown permission ($+).",
                                                         getPlayer().getName(), static_cast<uint64_t>(permission)));
                           return;
                       }
                       if (!knownUser(user, "change permissions of")) return;
                       // Nobody takes away their own means of giving it back.
                       if (user == getPlayer().getName() && permission == UserPermission::ManagePerms) return;
                       ServerWorld* world = server();
                       if (!world) return;
                       // Logged only once all the checks have passed, so the log line stands for a
                       // call really made to the world.
                       logAction(formatString("$+ $+ $+", grant ? "grant" : "revoke", user,
                                              userPermNameByEnum(permission)));
                       if (grant) world->grantPermission(user, permission);
                       else world->revokePermission(user, permission);
                   }),
      kickOp(this, RunsOn::Host,
             [this](std::string user, std::string reason) {
                 // The permission is tested first, so a caller without it is refused before the
                 // user database is asked and learns nothing about which names exist.
                 if (!allowed(UserPermission::Kick, "kick") || !knownUser(user, "kick")) return;
                 if (ServerWorld* world = server()) {
                     logAction(formatString("kick $+ '$+'", user, Log::excerpt(reason)));
                     world->kick(user, reason);
                 }
             }),
      banOp(this, RunsOn::Host,
            [this](std::string user) {
                if (!allowed(UserPermission::BanUsers, "ban") || !knownUser(user, "ban")) return;
                // Nobody locks themselves out.
                if (user == getPlayer().getName()) return;
                if (ServerWorld* world = server()) {
                    logAction(formatString("ban $+", user));
                    world->ban(user);
                }
            }),
      unbanOp(this, RunsOn::Host,
              [this](std::string user) {
                  if (!allowed(UserPermission::UnbanUsers, "unban") || !knownUser(user, "unban")) return;
                  if (ServerWorld* world = server()) {
                      logAction(formatString("unban $+", user));
                      world->unban(user);
                  }
              }),
      approveOp(this, RunsOn::Host, [this](std::string user) {
          if (!allowed(UserPermission::ApproveNewUsers, "approve") || !knownUser(user, "approve")) return;
          logAction(formatString("approve $+", user));
          // Goes straight to the user database, so unlike kicking or banning it does not need a
          // ServerWorld.
          userDB.approveUser(user);
      }) {}

ModPanelController::~ModPanelController() = default;

// Relies on the name lookup returning an empty string, not null, for a value it does not know.
bool ModPanelController::isKnownPermission(UserPermission permission) {
    return *userPermNameByEnum(permission) != '\0';
}

// Asked again on each call because the permission may have been revoked while the panel was open.
// The text in what completes the sentence "may no longer ...", so it must be a verb phrase.
bool ModPanelController::allowed(UserPermission permission, const char* what) const {
    if (getPlayer().hasPermission(permission)) return true;
    getWorld().onRefusedRequest(
        getPlayer(), formatString("'$+' may no longer $+ from the moderation panel.", getPlayer().getName(), what));
    return false;
}

// The fetched record is discarded; only the success of the lookup counts. The name is client input
// that ends up in the message, hence the sanitising.
bool ModPanelController::knownUser(const std::string& name, const char* what) const {
    UserDB::User user;
    if (!name.empty() && userDB.getUserInfo(name, user)) return true;
    getWorld().onRefusedRequest(getPlayer(), Log::sanitize(formatString("'$+' tried to $+ the unknown user '$+'.",
                                                                        getPlayer().getName(), what, name)));
    return false;
}

void ModPanelController::logAction(const std::string& action) const {
    Log::info(formatString("[$+] moderation panel: $+", getPlayer().getName(), action));
}

// Null when the world is not a ServerWorld, so callers test the result before using it.
ServerWorld* ModPanelController::server() const {
    return dynamic_cast<ServerWorld*>(&getWorld());
}

void ModPanelController::update() {
    if (getRunsOnPolicy() != RunsOn::Host) return;
    const UserPermissions own = getPlayer().getPermissions();
    // The optional is empty until the first push, so the first host update sends the permissions
    // even if the player holds none.
    if (!ownPermissions || !(*ownPermissions == own)) {
        ownPermissions = own;
        ownPermsOp(own);
    }
    // One difference sends all three settings, because the operation carries them together.
    if (settings.allowRegisterRequests != allowRegistration || settings.autoApproveRegisterRequests != autoApprove ||
        settings.motto != motto) {
        allowRegistration = settings.allowRegisterRequests;
        autoApprove = settings.autoApproveRegisterRequests;
        motto = settings.motto;
        settingsOp(allowRegistration, autoApprove, motto);
    }
    std::vector<std::string> names = userDB.getUserNames();
    // Sorted so that a different order from the database does not count as a change, and so the
    // client's list has a stable order.
    std::sort(names.begin(), names.end());
    bool changed = false;
    if (names != userNames) {
        userNames = std::move(names);
        // Drops the entries of removed users; the loop below fills the map again for the names
        // that remain.
        playerInfos.clear();
        changed = true;
    }
    ServerWorld* world = server();
    for (const std::string& name : userNames) {
        // Creates a default entry for a name not seen before. If the world has no information on
        // the user, the entry stays as it is and does not trigger a push.
        ServerWorld::PlayerInfo& entry = playerInfos[name];
        std::optional<ServerWorld::PlayerInfo> info = world ? world->getPlayerInfo(name) : std::nullopt;
        if (info && !(*info == entry)) {
            entry = *info;
            changed = true;
        }
    }
    // Sends the full list and map even if a single entry changed, so the client can replace its
    // copies without merging.
    if (changed) usersOp(userNames, playerInfos);
}
