#pragma once
// The header of a usage panel: one icon per machine that performs the use,
// then the caption. A machine's icon moves the usage help to that machine's
// item; "$ondrel" stands for the player crafting by hand and shows his
// avatar, which does nothing.
#include <string>
#include <vector>

#include "gui/CompoundWidget.h"

struct ItemUsageRequest;

class MachineUsageHeader : public CompoundWidget {
public:
    // Machines are registered block names or "$ondrel".
    MachineUsageHeader(const std::vector<std::string>& machines, const std::string& caption,
                       ItemUsageRequest& request);

private:
    // What the machine icons select; reset at once, so that none stays highlighted.
    int selection = 0;
};
