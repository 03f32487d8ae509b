#pragma once
// "help": every other command of the world with its help lines, by name.
#include "net/ChatCommand.h"

class LocalWorld;

class HelpCommand : public ChatCommand {
public:
    explicit HelpCommand(LocalWorld& world);
};
