#pragma once
// Finds the widgets of a tree by their class: every widget below the root
// (the root too), hidden pages included, in depth-first order.
#include <functional>
#include <vector>

#include "gui/Widget.h"

namespace testutil {

inline void forEachWidget(Widget& root, const std::function<void(Widget&)>& visit) {
    visit(root);
    root.forEachChild([&](Widget& child) { forEachWidget(child, visit); });
}

template <typename T>
std::vector<T*> widgetsOf(Widget& root) {
    std::vector<T*> found;
    forEachWidget(root, [&](Widget& widget) {
        if (auto* typed = dynamic_cast<T*>(&widget)) found.push_back(typed);
    });
    return found;
}

} // namespace testutil
