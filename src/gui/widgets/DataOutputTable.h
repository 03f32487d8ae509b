#pragma once
// A machine's data outputs: under the captions "Data wire to" and
// "activate when...", a scrolling column of entries, each a condition's
// caption over a channel picker. The panel gives the entries (widgets, or
// lists of them) in display order and reacts to the pickers' callbacks.
#include <functional>
#include <optional>

#include "World/DataLink.h"
#include "gui/Center.h"
#include "gui/Column.h"
#include "gui/CompoundWidget.h"
#include "gui/HorizontalSeparator.h"
#include "gui/ScrollPanel.h"
#include "gui/widgets/Label.h"

class DataOutputTable : public CompoundWidget {
public:
    // One output: its caption, over a picker of the channel it drives (none
    // when empty), with a gap of 10 pixels after it.
    class Entry : public CompoundWidget {
    public:
        // The channel must outlive the entry.
        Entry(Widget* caption, std::optional<DataLink::Channel>& channel, std::function<void()> onChange);
    };

    template <typename... Entries>
    explicit DataOutputTable(Entries... entries)
        : CompoundWidget(new Column(new Center(new Label("Data wire to", {1, 1, 1, 1})),
                                    new Center(new Label("activate when...", {1, 1, 1, 1})), new HorizontalSeparator(),
                                    Layout::WithProportion<1>{},
                                    new ScrollPanel(120, new Column(std::move(entries)...)))) {}
};
