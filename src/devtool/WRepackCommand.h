#pragma once
#include "devtool/DevCommand.h"

// wrepack: copies every stored file of a store into a new store file, dropping its free space.
class WRepackCommand : public DevCommand {
public:
    int execute(const std::vector<std::string>& args) override;
};
