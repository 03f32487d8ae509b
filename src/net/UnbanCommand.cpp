/*
 * Passes the typed name to the server's unban and writes to the player only when an error text
 * comes back; success brings no message from here.
 */
#include "net/UnbanCommand.h"

#include "core/ChatColor.h"
#include "core/Format.h"
#include "entities/Player.h"
#include "net/IServerAdministration.h"

UnbanCommand::UnbanCommand(IServerAdministration& server) {
    require(UserPermission::UnbanUsers);
    addVariant<std::string>("<username> - Unban a user.", [&server](Player& player, const std::string& name) {
        std::string error = server.unban(name);
        if (!error.empty()) player.writeChat(formatString("Cannot unban '$+': $+", name, error), ChatColor::error);
    });
}
