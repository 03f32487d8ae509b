#pragma once
// A data channel or none, as a row of icon toggles: "none" first, then the
// four channels in their colours. A click on a toggle stores its choice
// (none empties the optional) and runs the change callback.
#include <functional>
#include <optional>

#include "World/DataLink.h"
#include "gui/CompoundWidget.h"

class DataChannelPicker : public CompoundWidget {
public:
    // The channel must outlive the picker.
    DataChannelPicker(std::optional<DataLink::Channel>& channel, std::function<void()> onChange);
};
