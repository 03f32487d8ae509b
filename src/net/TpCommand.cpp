/*
 * Registers two variants of a teleport command, one taking three block coordinates and one taking
 * a pin label with a height. Both move the player first and then report the position read back
 * from the player, to the chat and to the log.
 */
#include "net/TpCommand.h"

#include "core/ChatColor.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/Vec.h"
#include "entities/Player.h"

TpCommand::TpCommand() {
    require(UserPermission::Teleport);
    addVariant<int, int, int>("<x> <y> <z> - Teleport yourself to coordinates.", [](Player& player, int x, int y, int z) {
        // Half a block, in raw 32.32 form; any int plus one half fits.
        const fixed half = fixed::fromRaw(1LL << 31);
        // The half is added after the conversion to fixed: x = -3 becomes -2.5, the middle of the
        // block that reaches from -3 to -2.
        player.teleport({fixed(x) + half, fixed(y) + half, fixed(z) + half});
        player.writeChat(formatString("Teleported to $+", player.getPosition()), ChatColor::success);
        Log::info(formatString("'$+' teleported themself to $+", player.getName(), player.getPosition()));
    });
    addVariant<std::string, int>("<pin> <z> - Teleport yourself to a pin, and a Z coordinate.",
                                 [](Player& player, const std::string& pinName, int z) {
                                     // A null result means that no pin has this label; the player
                                     // is told so and stays where they are.
                                     const Player::MapPin* pin = player.findMapPin(pinName);
                                     if (!pin) {
                                         player.writeChat(formatString("There is no pin labelled '$+'.", pinName),
                                                          ChatColor::error);
                                         return;
                                     }
                                     // No half is added here, unlike in the variant above.
                                     player.teleport({fixed(pin->x), fixed(pin->y), fixed(z)});
                                     player.writeChat(formatString("Teleported to $+ ($+)", player.getPosition(), pinName),
                                                      ChatColor::success);
                                     Log::info(formatString("'$+' teleported themself to $+ (Pin: $+)", player.getName(),
                                                            player.getPosition(), pinName));
                                 });
}
