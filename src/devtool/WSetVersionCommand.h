#pragma once
#include "devtool/DevCommand.h"

// wsetversion: rewrites the three version bytes of a store's world header "windex.dat".
class WSetVersionCommand : public DevCommand {
public:
    int execute(const std::vector<std::string>& args) override;
};
