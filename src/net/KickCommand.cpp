/*
 * Passes the kick to the server and answers the caller only when it fails. The handler holds the
 * server by reference, so the server must outlive the command.
 */
#include "net/KickCommand.h"

#include "core/ChatColor.h"
#include "core/Format.h"
#include "entities/Player.h"
#include "net/IServerAdministration.h"

KickCommand::KickCommand(IServerAdministration& server) {
    require(UserPermission::Kick);
    addVariant<std::string, std::optional<std::string>>(
        "<username> [<reason>] - Kick a player from the game.",
        [&server](Player& player, const std::string& name, const std::optional<std::string>& reason) {
            // The default stands in only when no reason was parsed.
            if (!server.kick(name, reason.value_or("No reason given.")))
                player.writeChat(formatString("Player '$+' is not logged in.", name), ChatColor::error);
        });
}
