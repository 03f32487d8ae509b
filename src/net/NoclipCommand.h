#pragma once
// "noclip": the player moves through blocks, or stops doing so.
#include "net/ChatCommand.h"

class NoclipCommand : public ChatCommand {
public:
    NoclipCommand();
};
