#pragma once
// "time": sets the world's time of day to an hour of the clock.
#include "net/ChatCommand.h"

class LocalWorld;

class TimeCommand : public ChatCommand {
public:
    explicit TimeCommand(LocalWorld& world);
};
