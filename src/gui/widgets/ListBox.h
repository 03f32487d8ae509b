#pragma once
// A scrolling list of the entries of a vector the caller owns, bound to a
// selected value the caller owns. The list follows both by polling: all rows
// are built again when the number of entries changes, one row when its own
// entry changes (by T's equality). Rows alternate the table row colours.
#include <cstdint>
#include <functional>
#include <vector>

#include "gui/Builder.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/CompoundWidget.h"
#include "gui/Panel.h"
#include "gui/ScrollPanel.h"
#include "gui/widgets/SelectablePanel.h"

template <typename T>
class ListBox : public CompoundWidget {
public:
    using MakeItem = std::function<Widget*(T)>;
    using Activate = typename SelectablePanel<T>::Activate;
    using FillToolTip = typename SelectablePanel<T>::FillToolTip;
    using ContextMenu = typename SelectablePanel<T>::ContextMenu;

    static constexpr int ViewHeight = 110;

    ListBox(std::vector<T>& items, T& selected, MakeItem makeItem, Activate onActivate, FillToolTip toolTip) {
        Widget* body = makeBody(items, selected, std::move(makeItem), std::move(onActivate), std::move(toolTip),
                                [this](T entry) { return contextMenu(std::move(entry)); });
        addChildren((new ScrollPanel(ViewHeight, new Column(new Panel({120, 0}, {0, 0, 0, 0}), WithProportion<1>{},
                                                              body)))
                        ->withBackgroundColor(Color::widgetBackground));
    }

    // Takes effect for existing rows too: each asks for the menu when clicked.
    ListBox* withContextMenu(ContextMenu builder) {
        contextMenu = std::move(builder);
        return this;
    }

private:
    static Widget* makeBody(std::vector<T>& items, T& selected, MakeItem makeItem, Activate onActivate,
                            FillToolTip toolTip, ContextMenu rowMenu) {
        auto count = [&items] { return static_cast<uint64_t>(items.size()); };
        return new Builder<uint64_t>(count, [&items, &selected, makeItem, onActivate, toolTip,
                                             rowMenu](uint64_t n) -> Widget* {
            std::vector<Widget*> rows;
            for (uint64_t i = 0; i < n; ++i) {
                // A vector that shrank within one event shows defaults until
                // the count is polled again.
                auto entry = [&items, i] { return i < items.size() ? items[i] : T{}; };
                rows.push_back(new Builder<T>(entry, [&selected, makeItem, onActivate, toolTip, rowMenu,
                                                      i](T v) -> Widget* {
                    glm::vec4 color = i % 2 == 1 ? Color::tableRowOdd : Color::tableRowEven;
                    auto* panel = new SelectablePanel<T>(selected, v, color, makeItem(v), onActivate, toolTip);
                    panel->withContextMenu(rowMenu);
                    return panel;
                }));
            }
            return new Column(rows);
        });
    }

    ContextMenu contextMenu = [](T) -> Widget* { return nullptr; };
};
