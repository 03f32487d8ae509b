/*
 * Finds what a stack grinds into by asking a list of rules in order. registerAllRules fills the
 * list and looks blocks up by name, so blockRegistry has to be filled before it runs. The registry
 * owns its rules until shutdown destroys them.
 */
#include "content/MaceratorRuleRegistry.h"

#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "content/BasicMaceratorRule.h"
#include "content/IngotToDustMaceratorRule.h"
#include "content/MaceratorGrindingRule.h"
#include "content/OreToDustMaceratorRule.h"

MaceratorRuleRegistry maceratorRuleRegistry;

void MaceratorRuleRegistry::registerAllRules() {
    auto block = [](const char* name) { return blockRegistry.getBlockByName(name).toItemStack(1); };
    registerRule(std::make_unique<MaceratorGrindingRule>());
    registerRule(std::make_unique<OreToDustMaceratorRule>());
    registerRule(std::make_unique<IngotToDustMaceratorRule>());
    // Also ends in "Ore", so OreToDustMaceratorRule sees it first and looks for
    // "main:stoneCopperDust"; this pair is reached only when that lookup finds nothing.
    registerBasicRule(block("main:stoneCopperOre"), ItemStack("main:copperDust", 2));
    registerBasicRule(block("main:stoneTinOre"), ItemStack("main:tinDust", 2));
    registerBasicRule(block("main:uraniumOreMantle"), ItemStack("main:uraniumDust", 2));
    registerBasicRule(block("main:lapis"), ItemStack("main:blueDye", 2));
    registerBasicRule(block("main:stoneLimestone"), ItemStack("main:whiteDye", 2));
}

void MaceratorRuleRegistry::shutdown() {
    rules.clear();
}

void MaceratorRuleRegistry::registerRule(std::unique_ptr<MaceratorRule> rule) {
    rules.push_back(std::move(rule));
}

void MaceratorRuleRegistry::registerBasicRule(const ItemStack& input, const ItemStack& output) {
    registerRule(std::make_unique<BasicMaceratorRule>(input, output));
}

ItemStack MaceratorRuleRegistry::getMaceratorOutput(const ItemStack& stack) const {
    if (stack.isEmpty())
        return ItemStack();
    for (const auto& rule : rules) {
        // An empty output means "not mine", so the search goes on; an earlier rule hides later
        // ones for the same stack.
        ItemStack output = rule->getMaceratorOutput(stack);
        if (!output.isEmpty())
            return output;
    }
    return ItemStack();
}
