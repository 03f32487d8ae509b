/*
 * Answers whether a stack smelts and into what, by asking a list of owned rules in order. Both
 * queries pick the first rule whose canSmelt accepts the stack, so they agree on the rule.
 * registerAllRules looks blocks up by name and therefore needs a filled blockRegistry; shutdown
 * destroys the rules.
 */
#include "content/SmeltingRuleRegistry.h"

#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "content/BasicSmeltingRule.h"
#include "content/DustSmeltingRule.h"
#include "content/MushroomSmeltingRule.h"
#include "content/OreSmeltingRule.h"

SmeltingRuleRegistry smeltingRuleRegistry;

void SmeltingRuleRegistry::registerAllRules() {
    auto block = [](const char* name) { return blockRegistry.getBlockByName(name).toItemStack(1); };
    registerRule(std::make_unique<OreSmeltingRule>());
    registerRule(std::make_unique<DustSmeltingRule>());
    registerRule(std::make_unique<MushroomSmeltingRule>());
    registerBasicRule(ItemStack("main:apple", 1), ItemStack("main:bakedApple", 1));
    // OreSmeltingRule sees this block first and looks for "main:stoneCopperIngot"; only when no
    // such item exists does it decline and leave the block to this pair.
    registerBasicRule(block("main:stoneCopperOre"), ItemStack("main:copperIngot", 1));
    registerBasicRule(block("main:stoneTinOre"), ItemStack("main:tinIngot", 1));
    registerBasicRule(ItemStack("main:tinCopperBundle", 1), ItemStack("main:brassIngot", 1));
    registerBasicRule(ItemStack("main:brassCopperBundle", 1), ItemStack("main:bronzeIngot", 1));
    registerBasicRule(block("main:planks"), ItemStack("main:charcoal", 2));
    registerBasicRule(block("main:sand"), block("main:glass"));
    registerBasicRule(ItemStack("main:rubberTreeSap", 1), ItemStack("main:rubber", 1));
    registerBasicRule(ItemStack("main:dough", 1), ItemStack("main:bread", 1));
}

void SmeltingRuleRegistry::shutdown() {
    rules.clear();
}

void SmeltingRuleRegistry::registerRule(std::unique_ptr<SmeltingRule> rule) {
    rules.push_back(std::move(rule));
}

void SmeltingRuleRegistry::registerBasicRule(const ItemStack& input, const ItemStack& output) {
    registerRule(std::make_unique<BasicSmeltingRule>(input, output));
}

bool SmeltingRuleRegistry::canSmelt(const ItemStack& stack) const {
    if (stack.isEmpty())
        return false;
    for (const auto& rule : rules)
        if (rule->canSmelt(stack))
            return true;
    return false;
}

ItemStack SmeltingRuleRegistry::getSmeltingResult(const ItemStack& stack) const {
    if (stack.isEmpty())
        return ItemStack();
    // The first rule that accepts decides alone: its result is returned even if empty, and later
    // rules are not tried. A rule must therefore not accept in canSmelt what it cannot turn into a
    // result.
    for (const auto& rule : rules)
        if (rule->canSmelt(stack))
            return rule->getSmeltingResult(stack);
    return ItemStack();
}
