/*
 * Turns a typed user name into a ban through the server's administration interface, which the
 * handler holds by reference, so the server must outlive this command.
 */
#include "net/BanCommand.h"

#include "core/ChatColor.h"
#include "core/Format.h"
#include "entities/Player.h"
#include "net/IServerAdministration.h"

BanCommand::BanCommand(IServerAdministration& server) {
    require(UserPermission::BanUsers);
    addVariant<std::string>("<username> - Ban a user.", [&server](Player& player, const std::string& name) {
        // Nobody locks themselves out.
        if (name == player.getName()) {
            player.writeChat("You cannot ban yourself.", ChatColor::error);
            return;
        }
        // An empty error means success, and then nothing is written here.
        std::string error = server.ban(name);
        if (!error.empty()) player.writeChat(formatString("Cannot ban '$+': $+", name, error), ChatColor::error);
    });
}
