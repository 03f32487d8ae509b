#pragma once
// "compdump": the debug dumps of the world components of the chunk the
// player stands in and of the grid nodes above it.
#include "net/ChatCommand.h"

class LocalWorld;

class CompDumpCommand : public ChatCommand {
public:
    explicit CompDumpCommand(LocalWorld& world);
};
