#pragma once
// A machine panel's "Help" tab: its encyclopedia article, 200 pixels wide,
// scrolled to where the player left it (kept under the state key).
#include <string>

#include "gui/Page.h"

class MachineHelpTab : public Page {
public:
    MachineHelpTab(const std::string& articleName, const std::string& stateKey);
};
