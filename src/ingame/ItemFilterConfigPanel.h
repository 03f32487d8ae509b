#pragma once
// The filter tab of the machines that sort by item: the filter type as a
// drop-down with the machine's own three captions, over the grid of listed
// stacks. It shows the settings the host pushed into the RemoteItemFilterConfig
// and sends every edit as that object's operations; what it shows changes
// once the host pushes the result back (at once in single player).
#include <string_view>

#include "gui/CompoundWidget.h"

class RemoteItemFilterConfig;

class ItemFilterConfigPanel : public CompoundWidget {
public:
    // The captions of filter types 0, 1 and 2; their text must outlive the
    // panel (the machine panels pass constants).
    ItemFilterConfigPanel(RemoteItemFilterConfig& config, std::string_view allLabel, std::string_view onlyLabel,
                          std::string_view allButLabel);
    ~ItemFilterConfigPanel() override;
};
