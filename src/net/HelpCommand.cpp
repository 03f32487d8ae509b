/*
 * Lists the world's commands as they are when a player asks, so those registered after this
 * constructor appear too. The world is held by reference and must outlive the command.
 */
#include "net/HelpCommand.h"

#include <algorithm>

#include "World/LocalWorld.h"
#include "core/ChatColor.h"
#include "entities/Player.h"

HelpCommand::HelpCommand(LocalWorld& world) {
    // The usage shows only when words follow "/help", as its syntax help.
    addVariant<>("- List the chat commands.", [&world](Player& player) {
        const LocalWorld::ChatCommands& commands = world.getChatCommands();
        std::vector<std::string> names;
        for (const auto& [name, command] : commands)
            if (name != "help") names.push_back(name);
        // Sorted by byte value, so capitals come before small letters.
        std::sort(names.begin(), names.end());
        player.writeChat("Available commands:", ChatColor::help);
        for (const std::string& name : names) commands.at(name)->showHelp(player, name, ChatColor::help);
    });
}
