#pragma once
// "kick": removes a connected player from the game, with a reason.
#include "net/ChatCommand.h"

class IServerAdministration;

class KickCommand : public ChatCommand {
public:
    explicit KickCommand(IServerAdministration& server);
};
