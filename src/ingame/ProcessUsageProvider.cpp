/*
 * Every source pairs a group of machines with a function from input to output, and one routine
 * answers all questions by running that function. It tries each registered stack to find what
 * produces the requested one or what a machine block can process, then runs the requested stack
 * itself. A further machine of this kind needs only another registration in init.
 */
#include "ingame/ProcessUsageProvider.h"

#include "content/MaceratorRuleRegistry.h"
#include "content/SmeltingRuleRegistry.h"
#include "gui/Center.h"
#include "gui/Deck.h"
#include "gui/Row.h"
#include "gui/widgets/IconLabel.h"
#include "gui/widgets/UsageDemoSlot.h"
#include "ingame/ItemUsageRequest.h"
#include "items/Item.h"
#include "items/ItemRegistry.h"
#include "render/Material.h"

std::vector<ProcessUsageProvider::UsageSource> ProcessUsageProvider::usageSources;

void ProcessUsageProvider::init() {
    // Clearing first keeps a repeated call from registering each source twice, which would double
    // every panel.
    usageSources.clear();
    // Three machines in one source give one panel per recipe that names them all, not three
    // panels.
    registerSource({"main:stonePot", "main:ironPot", "main:electricFurnace"}, "Smelting",
                   [](const ItemStack& input) { return smeltingRuleRegistry.getSmeltingResult(input); });
    registerSource({"main:grindingBowl"}, "Grinding Bowl",
                   [](const ItemStack& input) { return input.getItem()->getGrindingOutput(input); });
    registerSource({"main:macerator"}, "Macerator",
                   [](const ItemStack& input) { return maceratorRuleRegistry.getMaceratorOutput(input); });
}

void ProcessUsageProvider::registerSource(const std::vector<std::string>& machines, const std::string& caption,
                                          const std::function<ItemStack(const ItemStack&)>& process) {
    usageSources.push_back({machines, caption, process});
}

void ProcessUsageProvider::getItemUsages(const ItemStack& stack, ItemUsageRequest& request) {
    // Sources do not exclude one another: a stack that can be both smelted and macerated gets a
    // panel from each.
    for (const UsageSource& source : usageSources) getItemUsagesForSource(source, stack, request);
}

void ProcessUsageProvider::getItemUsagesForSource(const UsageSource& source, const ItemStack& stack,
                                                  ItemUsageRequest& request) {
    bool isMachine = false;
    // One match is enough, so any of the three smelting machines brings up all smelting recipes.
    for (const std::string& machine : source.machines) isMachine = isMachine || isMachineBlock(stack, machine);
    std::vector<ItemStack> all;
    itemRegistry.getAllStacks(all);
    // There is no reverse index from output to input, so each request runs every source over the
    // whole registry: 500 stacks and 3 sources make 1500 calls.
    for (const ItemStack& input : all) {
        ItemStack output = source.process(input);
        if (output.isEmpty()) continue;
        // The two tests are independent; one recipe can land in both lists when the stack is the
        // machine and also the output.
        if (stack.canMergeFrom(output)) request.producing.push_back(makeProcessPanel(source, input, output, request));
        if (isMachine) request.asMachine.push_back(makeProcessPanel(source, input, output, request));
    }
    // Has to stay ahead of the call below, because a source's function may use the item unchecked.
    if (stack.isEmpty()) return;
    ItemStack output = source.process(stack);
    if (!output.isEmpty()) request.consuming.push_back(makeProcessPanel(source, stack, output, request));
}

Widget* ProcessUsageProvider::makeProcessPanel(const UsageSource& source, const ItemStack& input,
                                               const ItemStack& output, ItemUsageRequest& request) {
    // The panel shows the output stack exactly as the function returned it, including its count.
    return makeUsagePanel(source.machines, source.caption, request,
                          new Center(new Deck<Row, Center>(new UsageDemoSlot(input, request, ""),
                                                           new IconLabel(Material::rightArrow),
                                                           new UsageDemoSlot(output, request, ""))));
}
