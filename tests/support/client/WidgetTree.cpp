#include "support/client/WidgetTree.h"

#include "gui/Layout.h"
#include "gui/Page.h"
#include "gui/TabList.h"
#include "gui/widgets/StaticItemSlot.h"

namespace testutil {

namespace {

// Named through a class that makes them public, the members keep their
// own class: the pointers reach them in any layout or slot.
struct LayoutChildren : Layout {
    using Layout::children;
};
struct SlotToolTip : StaticItemSlot {
    using StaticItemSlot::emptyToolTip;
};

void collect(Widget& widget, std::vector<Widget*>& out) {
    out.push_back(&widget);
    if (auto* layout = dynamic_cast<Layout*>(&widget)) {
        for (const Layout::ChildNode& child : layout->*(&LayoutChildren::children)) collect(*child.widget, out);
    } else if (auto* tabs = dynamic_cast<TabList*>(&widget)) {
        if (Page* page = tabs->getCurrentPage(); page && page->content) collect(*page->content, out);
    }
}

} // namespace

std::vector<Widget*> widgetTree(Widget& root) {
    std::vector<Widget*> out;
    collect(root, out);
    return out;
}

std::vector<Widget*> everyWidget(Widget& root) {
    std::vector<Widget*> out{&root};
    root.forEachChild([&](Widget& child) {
        std::vector<Widget*> below = everyWidget(child);
        out.insert(out.end(), below.begin(), below.end());
    });
    return out;
}

const std::string& emptyToolTipOf(StaticItemSlot& slot) {
    return slot.*(&SlotToolTip::emptyToolTip);
}

} // namespace testutil
