/*
 * The reactor block and a single component share one slot builder: the block passes every
 * registered stack and lets the builder drop those that are not components, while a component
 * passes just itself. The texts are written by the components into a stream.
 */
#include "ingame/NuclearReactorUsageProvider.h"

#include <sstream>
#include <string>

#include "gui/Center.h"
#include "gui/Row.h"
#include "gui/widgets/UsageDemoSlot.h"
#include "ingame/ItemUsageRequest.h"
#include "items/INuclearReactorComponent.h"
#include "items/ItemRegistry.h"

void NuclearReactorUsageProvider::getItemUsages(const ItemStack& stack, ItemUsageRequest& request) {
    // Tested before the component case and left with a return, so the block never gets a consuming
    // panel as well.
    if (isMachineBlock(stack, "main:nuclearReactor")) {
        std::vector<ItemStack> all;
        itemRegistry.getAllStacks(all);
        request.asMachine.push_back(makeUsage(all, request));
        return;
    }
    if (stack.getItemAs<INuclearReactorComponent>()) request.consuming.push_back(makeUsage({stack}, request));
}

Widget* NuclearReactorUsageProvider::makeUsage(const std::vector<ItemStack>& stacks, ItemUsageRequest& request) {
    std::vector<Widget*> slots;
    for (const ItemStack& stack : stacks) {
        auto* component = stack.getItemAs<INuclearReactorComponent>();
        if (!component) continue;
        std::ostringstream text;
        component->describeInNuclearReactor(stack, text);
        // Taking a character off an empty string is undefined, hence the check below; "a\nb\n"
        // becomes "a\nb".
        std::string description = text.str();
        // Every line ends with a line break; the tool tip takes none after the last.
        if (!description.empty()) description.pop_back();
        slots.push_back(new UsageDemoSlot(stack, request, description));
    }
    return makeUsagePanel({"main:nuclearReactor"}, "Nuclear Reactor", request, new Center(new Row(slots)));
}
