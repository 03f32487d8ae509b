#pragma once
#include "devtool/DevCommand.h"

// wcreate: makes a new, empty store file.
class WCreateCommand : public DevCommand {
public:
    int execute(const std::vector<std::string>& args) override;
};
