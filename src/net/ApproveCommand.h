#pragma once
// "approve": lets in an account that asked to be registered.
#include "net/ChatCommand.h"

class ApproveCommand : public ChatCommand {
public:
    ApproveCommand();
};
