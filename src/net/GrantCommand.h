#pragma once
// "grant": gives an account a permission.
#include "net/ChatCommand.h"

class IServerAdministration;

class GrantCommand : public ChatCommand {
public:
    explicit GrantCommand(IServerAdministration& server);
};
