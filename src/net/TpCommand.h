#pragma once
// "tp": to block coordinates (the player lands at the block's centre), or to
// one of the player's map pins at a given height.
#include "net/ChatCommand.h"

class TpCommand : public ChatCommand {
public:
    TpCommand();
};
