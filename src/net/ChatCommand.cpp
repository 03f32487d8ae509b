/*
 * Dispatches a typed command: permissions first, then the variants' handlers until one takes the
 * words, and the syntax help if none does. A handler both matches and runs, so its true result
 * means the command has already been carried out.
 */
#include "net/ChatCommand.h"

#include "core/ChatColor.h"
#include "core/Format.h"
#include "core/Log.h"
#include "entities/Player.h"

void ChatCommand::execute(Player& player, const std::vector<std::string>& words) const {
    if (words.empty()) return;
    const std::string& name = words[0];
    // Stops at the first permission the player lacks, so only that one is reported.
    for (UserPermission permission : requiredPermissions) {
        if (!player.hasPermission(permission)) {
            reportMissingPermission(player, name, permission);
            return;
        }
    }
    // The first variant that fits wins, so the order of the addVariant calls matters where two
    // could accept the same words.
    for (const Variant& variant : variants)
        if (variant.handler(player, words)) return;
    player.writeChat("SYNTAX:", ChatColor::error);
    showHelp(player, name, ChatColor::error);
    // The player's mistake, not the world's: an info line.
    Log::info(formatString("[$+] Invalid syntax for '$+'", player.getName(), name));
}

void ChatCommand::showHelp(Player& player, const std::string& name, glm::vec3 colour) const {
    for (const Variant& variant : variants) player.writeChat(formatString("  /$+ $+", name, variant.usage), colour);
}

void ChatCommand::reportMissingPermission(Player& player, const std::string& name, UserPermission permission) const {
    const char* permissionName = userPermNameByEnum(permission);
    player.writeChat("You do not have permission to use this command.", ChatColor::error);
    Log::info(formatString("[$+]: /$+: Permission '$+' not granted.", player.getName(), name, permissionName));
    // The hint is only for players who may manage permissions.
    if (player.hasPermission(UserPermission::ManagePerms)) {
        player.writeChat("NOTE: You can grant yourself this permission using:", ChatColor::help);
        player.writeChat(formatString("    /grant $+ $+", player.getName(), permissionName), ChatColor::help);
    }
}
