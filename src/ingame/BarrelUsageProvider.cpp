/*
 * Adds one panel to the consuming list when the stack's item can hold fluid, with the stack above
 * and below a tank gauge to show both directions, and adds nothing for other items.
 */
#include "ingame/BarrelUsageProvider.h"

#include <string>

#include "gui/Center.h"
#include "gui/Column.h"
#include "gui/Deck.h"
#include "gui/widgets/DownArrow.h"
#include "gui/widgets/FluidLevelIndicator.h"
#include "gui/widgets/UsageDemoSlot.h"
#include "ingame/ItemUsageRequest.h"
#include "items/IFluidContainingItem.h"

namespace {

// The gauge keeps references to what it shows: always an empty tank.
const std::string noFluid;
// Both constants sit at namespace scope to outlive every panel; locals of getItemUsages would be
// gone by the first draw.
const int noAmount = 0;

} // namespace

void BarrelUsageProvider::getItemUsages(const ItemStack& stack, ItemUsageRequest& request) {
    if (!stack.getItemAs<IFluidContainingItem>()) return;
    Widget* body = new Deck<Column, Center>(new UsageDemoSlot(stack, request, ""), new DownArrow(),
                                            new FluidLevelIndicator(noFluid, noAmount, 10000), new DownArrow(),
                                            new UsageDemoSlot(stack, request, ""));
    request.consuming.push_back(makeUsagePanel({"main:woodenBarrel", "main:steelBarrel", "main:leadBarrel"}, "Barrel",
                                               request, new Center(body)));
}
