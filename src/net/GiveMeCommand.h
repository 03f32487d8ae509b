#pragma once
// "giveme": a full stack of an item, or 256 of a block, by internal name,
// with item options ("option=value") set on it, into the player's inventory.
#include "net/ChatCommand.h"

class GiveMeCommand : public ChatCommand {
public:
    GiveMeCommand();
};
