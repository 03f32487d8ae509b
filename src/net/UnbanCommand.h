#pragma once
// "unban": lets a banned account log in again.
#include "net/ChatCommand.h"

class IServerAdministration;

class UnbanCommand : public ChatCommand {
public:
    explicit UnbanCommand(IServerAdministration& server);
};
