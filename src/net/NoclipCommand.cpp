/*
 * Builds a chat command whose single variant takes an on/off value and which requires a permission
 * set in the constructor.
 */
#include "net/NoclipCommand.h"

#include "core/ChatColor.h"
#include "entities/Player.h"

NoclipCommand::NoclipCommand() {
    require(UserPermission::Noclip);
    addVariant<bool>("<on|off> - Turn noclip mode on or off.", [](Player& player, bool on) {
        player.setNoclip(on);
        player.writeChat(on ? "Noclip mode ENABLED." : "Noclip mode DISABLED.", ChatColor::success);
    });
}
