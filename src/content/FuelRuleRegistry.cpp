/*
 * Answers whether a stack burns and for how long by asking a list of rules. A single match makes a
 * fuel and the largest amount wins, so the order of registration does not matter. Blocks must be
 * registered before registerAllRules, which looks up the planks at once.
 */
#include "content/FuelRuleRegistry.h"

#include <algorithm>

#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "content/BasicFuelRule.h"
#include "content/LogFuelRule.h"
#include "items/ItemStack.h"

FuelRuleRegistry fuelRuleRegistry;

void FuelRuleRegistry::registerAllRules() {
    registerRule(std::make_unique<LogFuelRule>());
    registerBasicFuel(blockRegistry.getBlockByName("main:planks").toItemStack(1), 150);
    registerBasicFuel(ItemStack("main:stick", 1), 30);
    registerBasicFuel(ItemStack("main:charcoal", 1), 300);
    registerBasicFuel(ItemStack("main:coal", 1), 1200);
}

void FuelRuleRegistry::shutdown() {
    rules.clear();
}

void FuelRuleRegistry::registerRule(std::unique_ptr<FuelRule> rule) {
    rules.push_back(std::move(rule));
}

void FuelRuleRegistry::registerBasicFuel(const ItemStack& stack, uint32_t amount) {
    registerRule(std::make_unique<BasicFuelRule>(stack, amount));
}

bool FuelRuleRegistry::isValidFuel(const ItemStack& stack) const {
    // Empty stacks stop here, so rules are not asked about them.
    if (stack.isEmpty())
        return false;
    return std::any_of(rules.begin(), rules.end(), [&](const auto& rule) { return rule->isValidFuel(stack); });
}

uint32_t FuelRuleRegistry::getFuelAmount(const ItemStack& stack) const {
    uint32_t best = 0;
    if (stack.isEmpty())
        return best;
    // Negative amounts are raised to 0 before the cast; otherwise -1 would turn into 4294967295
    // and win.
    for (const auto& rule : rules)
        if (rule->isValidFuel(stack))
            best = std::max(best, static_cast<uint32_t>(std::max(rule->getFuelAmount(stack), 0)));
    return best;
}
