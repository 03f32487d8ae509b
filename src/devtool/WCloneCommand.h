#pragma once
#include "devtool/DevCommand.h"

// wclone: copies a world into a new file through the background copier, which
// upgrades it to this build, and can enable cheats, set the avatar and turn a
// player's record into the single-player record.
class WCloneCommand : public DevCommand {
public:
    int execute(const std::vector<std::string>& args) override;
};
