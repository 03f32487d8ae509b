#include "support/client/WidgetTree.h"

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

} // namespace

std::vector<Widget*> widgetTree(Widget& root) {
    std::vector<Widget*> out;
    collect(root, out);
    return out;
}

ItemSlot* slotOf(Widget& root, const std::string& group, int slot) {
    for (ItemSlot* found : widgetsOf<ItemSlot>(root))
        if (found->getGroup() == group && found->getSlot() == slot) return found;
    return nullptr;
}

std::vector<ItemSlot*> machineSlotsOf(Widget& root) {
    std::vector<ItemSlot*> found;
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
    return slot.*(&SlotToolTip::emptyToolTip);
}

} // namespace testutil
