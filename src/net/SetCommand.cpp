/*
 * Registers one chat command form that hands a key and a value to the global settings and reports
 * the outcome both to the player's chat and to the log. It requires the ConfigServer permission.
 */
#include "net/SetCommand.h"

#include "core/ChatColor.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "entities/Player.h"

SetCommand::SetCommand() {
    require(UserPermission::ConfigServer);
    // Both arguments arrive as text, so making sense of the value is left to the settings.
    addVariant<std::string, std::string>("<key> <value> - Change a setting.",
                                         [](Player& player, const std::string& key, const std::string& value) {
                                             // A key the settings do not know is refused, not kept.
                                             std::string error = settings.set(key, value, false);
                                             settings.save();
                                             // An empty text means the change was accepted;
                                             // otherwise the settings' own words go out, and the
                                             // return keeps the success line from following them.
                                             if (!error.empty()) {
                                                 player.writeChat(error, ChatColor::error);
                                                 Log::error(error);
                                                 return;
                                             }
                                             std::string text = formatString("Changed setting '$+' to '$+'.", key, value);
                                             player.writeChat(text, ChatColor::success);
                                             Log::info(text);
                                         });
}
