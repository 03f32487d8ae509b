/*
 * Answers a usage request with a picture of the refinery: a dust slot, an arrow and a fluid gauge.
 * An item that is neither the dust nor the refinery adds nothing; for the others the panel goes
 * into one of the request's two lists.
 */
#include "ingame/UraniumRefineryUsageProvider.h"

#include <string>

#include "gui/Center.h"
#include "gui/Deck.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/widgets/FluidLevelIndicator.h"
#include "gui/widgets/IconLabel.h"
#include "gui/widgets/UsageDemoSlot.h"
#include "ingame/ItemUsageRequest.h"
#include "items/BlockItem.h"
#include "items/Item.h"
#include "render/Material.h"

namespace {

// The gauge keeps references to what it shows.
const std::string refinedFluid = "main:refu";
const int refinedAmount = 500;

bool isUraniumDust(const ItemStack& stack) {
    return stack.getItem()->getName() == "main:uraniumDust";
}

} // namespace

void UraniumRefineryUsageProvider::getItemUsages(const ItemStack& stack, ItemUsageRequest& request) {
    // The empty check comes first because the relevance test looks at the stack's item.
    if (stack.isEmpty() || !isRelevantItem(stack)) return;
    Widget* body = new Center(new Deck<Row, Center>(
        new UsageDemoSlot(ItemStack("main:uraniumDust", 1), request, ""), new IconLabel(Material::rightArrow),
        new Panel(glm::ivec2(4, 0), glm::vec4(0.0f)),
        new Center(new FluidLevelIndicator(refinedFluid, refinedAmount, 20000))));
    // The dust files the panel under what consumes it, the refinery block under what it does as a
    // machine.
    Widget* panel = makeUsagePanel({"main:uraniumRefinery"}, "Uranium Refinery", request, body);
    (isUraniumDust(stack) ? request.consuming : request.asMachine).push_back(panel);
}

bool UraniumRefineryUsageProvider::isRelevantItem(const ItemStack& stack) {
    // Block items are judged only as the machine, other items only by the dust's name.
    if (stack.getItemAs<BlockItem>()) return isMachineBlock(stack, "main:uraniumRefinery");
    return isUraniumDust(stack);
}
