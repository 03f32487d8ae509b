/*
 * Any item that holds energy gets one panel, picked by its interface and not by name, so a new
 * item of that kind needs no entry here.
 */
#include "ingame/PowerStorageUsageProvider.h"

#include "gui/Center.h"
#include "gui/Column.h"
#include "gui/Deck.h"
#include "gui/widgets/BatteryView.h"
#include "gui/widgets/DownArrow.h"
#include "gui/widgets/UsageDemoSlot.h"
#include "ingame/ItemUsageRequest.h"
#include "items/IEnergyContainingItem.h"

namespace {

// The gauge shows a half-full store.
const int shownStoreCharge = 10000;

} // namespace

void PowerStorageUsageProvider::getItemUsages(const ItemStack& stack, ItemUsageRequest& request) {
    if (!stack.getItemAs<IEnergyContainingItem>()) return;
    // From top to bottom: the stack, an arrow into the gauge, an arrow out, and the same stack
    // again. The gauge is a fixed picture, not a real machine's charge.
    Widget* body = new Deck<Column, Center>(new UsageDemoSlot(stack, request, ""), new DownArrow(),
                                            new BatteryView(shownStoreCharge, 20000, 1000, 12), new DownArrow(),
                                            new UsageDemoSlot(stack, request, ""));
    request.consuming.push_back(makeUsagePanel({"main:accumulator", "main:substation"}, "Power Storage", request, body));
}
