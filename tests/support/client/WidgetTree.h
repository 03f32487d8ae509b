#pragma once
// The widgets of a tree, read through the toolkit's child walk: every
// widget of a type, depth first in the order the tree holds them (a tab
// list's hidden pages too), and the texts of its labels.
#include <string>
#include <vector>

#include "gui/Widget.h"
#include "gui/widgets/Label.h"

namespace testutil {

template <typename T>
void collectWidgets(Widget& root, std::vector<T*>& found) {
    if (auto* match = dynamic_cast<T*>(&root)) found.push_back(match);
    root.forEachChild([&](Widget& child) { collectWidgets(child, found); });
}

template <typename T>
std::vector<T*> widgetsOf(Widget& root) {
    std::vector<T*> found;
    collectWidgets(root, found);
    return found;
}

inline std::vector<std::string> labelTexts(Widget& root) {
    std::vector<std::string> texts;
    for (Label* label : widgetsOf<Label>(root)) texts.push_back(label->getText());
    return texts;
}

// The middle of the widget on the screen as it was last drawn.
inline glm::ivec2 middleOf(const Widget& widget) {
    return widget.absPos + widget.getCurrentSize() / 2;
}

} // namespace testutil
