#pragma once
// "ban": bars an account from logging in, and removes its player.
#include "net/ChatCommand.h"

class IServerAdministration;

class BanCommand : public ChatCommand {
public:
    explicit BanCommand(IServerAdministration& server);
};
