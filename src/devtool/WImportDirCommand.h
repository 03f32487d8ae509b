#pragma once
#include "devtool/DevCommand.h"

// wimportdir: stores every regular file of a folder tree in a store, each under its path relative to the folder, in one commit.
class WImportDirCommand : public DevCommand {
public:
    int execute(const std::vector<std::string>& args) override;
};
