/*
 * Registers the one form of a chat command, which takes an account name and a permission name. The
 * handler turns the name into a UserPermission, turns down one case itself and leaves the rest to
 * the server administration, whose result picks the chat answer.
 */
#include "net/RevokeCommand.h"

#include "core/ChatColor.h"
#include "core/Format.h"
#include "entities/Player.h"
#include "net/IServerAdministration.h"

RevokeCommand::RevokeCommand(IServerAdministration& server) {
    require(UserPermission::ManagePerms);
    // The handler keeps the administration by reference, so that object must outlive the command.
    addVariant<std::string, std::string>(
        "<username> <permission> - Remove a permission from a user.",
        [&server](Player& player, const std::string& name, const std::string& permissionName) {
            std::optional<UserPermission> permission = userPermEnumByName(permissionName);
            if (!permission) {
                player.writeChat(formatString("Unknown permission '$+'.", permissionName), ChatColor::error);
                return;
            }
            // Only this pair is refused: another permission of one's own, or another user's
            // ManagePerms, goes on to the server.
            if (name == player.getName() && *permission == UserPermission::ManagePerms) {
                player.writeChat("You cannot revoke your own ManagePerms permission.", ChatColor::error);
                return;
            }
            if (server.revokePermission(name, *permission)) player.writeChat("Permission revoked.", ChatColor::success);
            else player.writeChat(formatString("User '$+' does not exist.", name), ChatColor::error);
        });
}
