#pragma once
#include "devtool/DevCommand.h"

// mkworld: makes a new world of a registered type, its settings read from the
// options after the type id. The world holds only its header; its terrain is
// generated when it is first played.
class MkWorldCommand : public DevCommand {
public:
    int execute(const std::vector<std::string>& args) override;
};
