#pragma once
// Asks before a single-player world is deleted, and then moves its file to
// the desktop's trash (from where it can be restored), never destroying it.
#include <string>

#include "screens/WidgetDisplay.h"

class WorldTrashing : public WidgetDisplay {
public:
    explicit WorldTrashing(std::string worldName);
    ~WorldTrashing() override;

private:
    // Back to the list when the file went to the trash; else a message that
    // says why, the file left where it was.
    void doTrash();

    std::string worldName;
};
