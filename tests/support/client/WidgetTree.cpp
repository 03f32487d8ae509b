/*
 * Walks widget trees through forEachChild and hands tests what it finds as plain lists. The slot
 * lookups filter a fresh walk on each call, so they follow tree order and see the tree as it is at
 * that moment. The widget pointers returned own nothing and last only as long as the tree.
 * cutWidgets also looks at the open popups, which are kept apart from the root in a static list.
 */
#include "support/client/WidgetTree.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "gui/widgets/ItemSlot.h"
#include "gui/widgets/StaticItemSlot.h"

namespace testutil {

namespace {

// Named through a class that makes it public, the member keeps its own
// class: the pointer reaches it in any slot.
struct SlotToolTip : StaticItemSlot {
    using StaticItemSlot::emptyToolTip;
};

void collect(Widget& widget, std::vector<Widget*>& out) {
    out.push_back(&widget);
    widget.forEachChild([&](Widget& child) { collect(child, out); });
}

std::string className(const Widget& widget) {
    int status = 0;
    // The demangled name is allocated with malloc, hence std::free as the deleter. When demangling
    // fails, the raw type name is returned instead.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(widget).name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? name.get() : typeid(widget).name();
}

std::string sizeText(glm::ivec2 size) { return std::to_string(size.x) + " x " + std::to_string(size.y); }

void collectCut(Widget& widget, std::vector<std::string>& cut) {
    const glm::ivec2 size = widget.getCurrentSize(), min = widget.getMinSize();
    // What lies inside a widget cut off is cut with it.
    if (size.x < min.x || size.y < min.y) {
        // Being short on one axis is enough: a Label of 20 x 8 with a minimum of 35 x 8 is
        // reported.
        cut.push_back(className(widget) + " has " + sizeText(size) + " of " + sizeText(min));
        return;
    }
    widget.forEachChild([&](Widget& child) { collectCut(child, cut); });
}

} // namespace

std::vector<std::string> cutWidgets(Widget& root, glm::ivec2 guiSize) {
    std::vector<std::string> cut;
    collectCut(root, cut);
    for (const Widget::PopupLayer& layer : Widget::popupLayers) {
        // The container covers the screen; its one child is the framed content.
        layer.popup->forEachChild([&](Widget& content) {
            // One pixel is kept free on each side of the content. On a screen 320 wide, content at
            // x 1 may be 318 wide (1 + 318 + 1 = 320); at 319 it is reported.
            const glm::ivec2 end = content.absPos + content.getCurrentSize() + 1;
            if (content.absPos.x < 1 || content.absPos.y < 1 || end.x > guiSize.x || end.y > guiSize.y)
                cut.push_back("the popup " + className(content) + " at " + sizeText(content.absPos) + " of " +
                              sizeText(content.getCurrentSize()) + " past the screen");
            // Runs for a popup past the screen too, so one popup can add several entries.
            collectCut(content, cut);
        });
    }
    return cut;
}

std::vector<Widget*> widgetTree(Widget& root) {
    std::vector<Widget*> out;
    collect(root, out);
    return out;
}

ItemSlot* slotOf(Widget& root, const std::string& group, int slot) {
    // If several slots share group and index, the first in tree order wins.
    for (ItemSlot* found : widgetsOf<ItemSlot>(root))
        if (found->getGroup() == group && found->getSlot() == slot) return found;
    return nullptr;
}

std::vector<ItemSlot*> machineSlotsOf(Widget& root) {
    std::vector<ItemSlot*> found;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // "machine.in" passes, "old.machine.in" does not.
    for (ItemSlot* slot : widgetsOf<ItemSlot>(root))
        if (slot->getGroup().rfind("machine.", 0) == 0) found.push_back(slot);
    return found;
}

std::vector<std::pair<std::string, std::string>> machineSlotTips(Widget& root) {
    std::vector<std::pair<std::string, std::string>> tips;
    for (ItemSlot* slot : machineSlotsOf(root))
        tips.emplace_back(slot->getGroup() + "/" + std::to_string(slot->getSlot()), slot->getEmptyToolTip());
    return tips;
}

const std::string& emptyToolTipOf(StaticItemSlot& slot) {
    // The reference is to the slot's own field, so it must not outlive the slot.
    return slot.*(&SlotToolTip::emptyToolTip);
}

} // namespace testutil
