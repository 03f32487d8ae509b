#pragma once
#include "devtool/DevCommand.h"

// wscript: builds a new world from a script folder. The folder's "init.lua"
// returns the world type id, the list of the type's arguments, the first
// agent's name and its start x, y and z; the world is created, run headless
// as a scripted world until every agent is done, and written.
class WScriptCommand : public DevCommand {
public:
    int execute(const std::vector<std::string>& args) override;
};
