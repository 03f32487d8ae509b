/*
 * Translates the permission's name, then leaves the account to the server and reports the outcome
 * in chat. The handler keeps a reference to the server, which must outlive the command.
 */
#include "net/GrantCommand.h"

#include "core/ChatColor.h"
#include "core/Format.h"
#include "entities/Player.h"
#include "net/IServerAdministration.h"

GrantCommand::GrantCommand(IServerAdministration& server) {
    require(UserPermission::ManagePerms);
    addVariant<std::string, std::string>(
        "<username> <permission> - Grant a permission to a user.",
        [&server](Player& player, const std::string& name, const std::string& permissionName) {
            // Checked before the account: when both names are wrong, only the permission is
            // reported and the server is not asked.
            std::optional<UserPermission> permission = userPermEnumByName(permissionName);
            if (!permission) {
                player.writeChat(formatString("Unknown permission '$+'.", permissionName), ChatColor::error);
                return;
            }
            if (server.grantPermission(name, *permission)) player.writeChat("Permission granted.", ChatColor::success);
            else player.writeChat(formatString("User '$+' does not exist.", name), ChatColor::error);
        });
}
