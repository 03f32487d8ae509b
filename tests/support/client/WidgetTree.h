#pragma once
// Reads a built widget tree for panel tests: every widget below a root, depth
// first in child order, the root first (a tab list's pages, shown or not);
// those of one class; the texts of its labels; an item slot by its group and
// index; the empty-slot tool tip of an item slot; what of a screen as last
// laid out is cut off.
#include <string>
#include <utility>
#include <vector>

#include "gui/Widget.h"
#include "gui/widgets/Label.h"

class ItemSlot;
class StaticItemSlot;

namespace testutil {

std::vector<Widget*> widgetTree(Widget& root);

template <typename W>
std::vector<W*> widgetsOf(Widget& root) {
    std::vector<W*> found;
    for (Widget* widget : widgetTree(root))
        if (auto* typed = dynamic_cast<W*>(widget)) found.push_back(typed);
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

// The item slot of the group at the index; null when the tree has none.
ItemSlot* slotOf(Widget& root, const std::string& group, int slot);
// The machine's item slots (groups "machine.*"), in tree order.
std::vector<ItemSlot*> machineSlotsOf(Widget& root);
// Those slots as "group/index", each with its empty-slot tool tip.
std::vector<std::pair<std::string, std::string>> machineSlotTips(Widget& root);

const std::string& emptyToolTipOf(StaticItemSlot& slot);

// What the screen drawn last at the GUI size cuts off: each widget of the
// tree and of the open popups laid out smaller than its minimum size (not
// those inside it), and each popup box reaching past the screen, as its
// class and both sizes.
std::vector<std::string> cutWidgets(Widget& root, glm::ivec2 guiSize);

// The middle of the widget on the screen as it was last drawn.
inline glm::ivec2 middleOf(const Widget& widget) {
    return widget.absPos + widget.getCurrentSize() / 2;
}

} // namespace testutil
