/*
 * Stacks an entry's caption over its picker, using transparent panels as spacers: 2 pixels between
 * the two and 10 below.
 */
#include "gui/widgets/DataOutputTable.h"

#include "gui/Panel.h"
#include "gui/widgets/DataChannelPicker.h"

DataOutputTable::Entry::Entry(Widget* caption, std::optional<DataLink::Channel>& channel,
                              std::function<void()> onChange)
    : CompoundWidget(new Column(new Center(caption), new Panel({0, 2}, {0, 0, 0, 0}),
                                new Center(new DataChannelPicker(channel, std::move(onChange))),
                                new Panel({0, 10}, {0, 0, 0, 0}))) {}
