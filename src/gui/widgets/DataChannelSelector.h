#pragma once
// One of the four data channels as a row of coloured icon toggles (red,
// green, blue, magenta), bound to a channel that always names one. A click
// on a toggle stores its channel and runs the change callback.
#include <functional>

#include "World/DataLink.h"
#include "gui/CompoundWidget.h"

class DataChannelSelector : public CompoundWidget {
public:
    // The channel must outlive the selector.
    DataChannelSelector(DataLink::Channel& channel, std::function<void()> onChange);
};
