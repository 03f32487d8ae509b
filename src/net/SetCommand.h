#pragma once
// "set": changes one key of the running program's settings and rewrites the
// settings file.
#include "net/ChatCommand.h"

class SetCommand : public ChatCommand {
public:
    SetCommand();
};
