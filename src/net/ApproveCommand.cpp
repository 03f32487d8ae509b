/*
 * Registers one syntax variant, a single user name, behind the ApproveNewUsers permission. The
 * handler leaves the decision to the global userDB and reports its answer to the player and to the
 * log.
 */
#include "net/ApproveCommand.h"

#include "core/ChatColor.h"
#include "core/Format.h"
#include "core/Log.h"
#include "entities/Player.h"
#include "net/UserDB.h"

ApproveCommand::ApproveCommand() {
    require(UserPermission::ApproveNewUsers);
    addVariant<std::string>("<username> - Approve a user who requested registration.",
                            [](Player& player, const std::string& name) {
                                // A false result is told as "not pending approval", whatever the
                                // name was. Both branches build the text once, so chat and log
                                // carry the same words.
                                if (userDB.approveUser(name)) {
                                    std::string text = formatString("User '$+' approved.", name);
                                    player.writeChat(text, ChatColor::success);
                                    Log::info(text);
                                } else {
                                    std::string text = formatString("User '$+' is not pending approval.", name);
                                    player.writeChat(text, ChatColor::error);
                                    Log::error(text);
                                }
                            });
}
