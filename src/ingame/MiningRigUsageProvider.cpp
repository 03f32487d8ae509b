/*
 * One table maps item names to texts and drives both cases. A stack named in the table gets a
 * panel with its own slot, and the rig block gets one with a slot for every entry. Both go through
 * the private panel builder, which wraps the slots with the base class's.
 */
#include "ingame/MiningRigUsageProvider.h"

#include <algorithm>

#include "core/Format.h"
#include "gui/Center.h"
#include "gui/Row.h"
#include "gui/widgets/UsageDemoSlot.h"
#include "ingame/ItemUsageRequest.h"
#include "items/Item.h"

// The numbers are written into the texts, not read from the rig.
const std::unordered_map<std::string, std::string> MiningRigUsageProvider::usageDescriptions = {
    {"main:laser", formatString("Adding a laser to the mining rig makes it mine faster,\nin exchange for $+ J/t more "
                                "power.\nThe rig starts with 1 laser.\nUp to $+ lasers may be inserted.",
                                6, 64)},
    {"main:steelIngot", formatString("The mining rig can initially mine up to 32 levels deep.\nAfter that, it needs to "
                                     "consume steel ingots.\nEach consumed ingot allows it to dig $+ more levels.",
                                     24)},
};

void MiningRigUsageProvider::getItemUsages(const ItemStack& stack, ItemUsageRequest& request) {
    // Must come first, since the next line reads the item's name.
    if (stack.isEmpty()) return;
    const std::string& name = stack.getItem()->getName();
    if (usageDescriptions.count(name)) {
        // Only the name is passed on, so the panel shows a single item whatever the stack's count.
        request.consuming.push_back(makeUsagePanel({name}, request));
        return;
    }
    if (!isMachineBlock(stack, "main:miningRig")) return;
    std::vector<std::string> names;
    for (const auto& [itemName, description] : usageDescriptions) names.push_back(itemName);
    // An unordered map has no dependable order; sorting puts main:laser before main:steelIngot
    // every time.
    std::sort(names.begin(), names.end());
    request.asMachine.push_back(makeUsagePanel(names, request));
}

Widget* MiningRigUsageProvider::makeUsagePanel(const std::vector<std::string>& itemNames, ItemUsageRequest& request) {
    std::vector<Widget*> slots;
    // The lookup with at() throws for a name missing from the table, so callers may pass only its
    // keys.
    for (const std::string& name : itemNames)
        slots.push_back(new UsageDemoSlot(ItemStack(name, 1), request, usageDescriptions.at(name)));
    // The qualification is needed because this class's own function of that name hides the
    // inherited one.
    return ItemUsageProvider::makeUsagePanel({"main:miningRig"}, "Mining Rig", request, new Center(new Row(slots)));
}
