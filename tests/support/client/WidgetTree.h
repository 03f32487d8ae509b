#pragma once
// Finding widgets in a built tree by their class: every widget below the
// root (a tab list's pages, shown or not), depth first in child order.
#include <string>
#include <vector>

#include "gui/Widget.h"
#include "gui/widgets/Label.h"

namespace testutil {

template <typename T>
void collectWidgets(Widget& widget, std::vector<T*>& found) {
    if (auto* match = dynamic_cast<T*>(&widget)) found.push_back(match);
    widget.forEachChild([&](Widget& child) { collectWidgets(child, found); });
}

template <typename T>
std::vector<T*> widgetsOf(Widget& root) {
    std::vector<T*> found;
    collectWidgets(root, found);
    return found;
}

// The texts of every label, in tree order.
inline std::vector<std::string> labelTexts(Widget& root) {
    std::vector<std::string> texts;
    for (Label* label : widgetsOf<Label>(root)) texts.push_back(label->getText());
    return texts;
}

inline bool hasLabel(Widget& root, const std::string& text) {
    for (const std::string& shown : labelTexts(root))
        if (shown == text) return true;
    return false;
}

} // namespace testutil
