#pragma once
// Reads a built widget tree for panel tests: every widget below a root, depth
// first, the root first (the children of layouts and, of a tab list, the
// content of the page it shows), and those of one type; the empty-slot tool
// tip of an item slot.
#include <string>
#include <vector>

class StaticItemSlot;
class Widget;

namespace testutil {

std::vector<Widget*> widgetTree(Widget& root);

template <typename W>
std::vector<W*> widgetsOf(Widget& root) {
    std::vector<W*> found;
    for (Widget* widget : widgetTree(root))
        if (auto* typed = dynamic_cast<W*>(widget)) found.push_back(typed);
    return found;
}

const std::string& emptyToolTipOf(StaticItemSlot& slot);

// Every widget below the root, the root first, depth first: the pages a tab
// list does not show and the children builders made included.
std::vector<Widget*> everyWidget(Widget& root);

template <typename W>
std::vector<W*> widgetsAnywhereOf(Widget& root) {
    std::vector<W*> found;
    for (Widget* widget : everyWidget(root))
        if (auto* typed = dynamic_cast<W*>(widget)) found.push_back(typed);
    return found;
}

} // namespace testutil
