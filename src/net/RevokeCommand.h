#pragma once
// "revoke": takes a permission from an account; nobody takes their own
// right to manage permissions.
#include "net/ChatCommand.h"

class IServerAdministration;

class RevokeCommand : public ChatCommand {
public:
    explicit RevokeCommand(IServerAdministration& server);
};
