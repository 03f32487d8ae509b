#pragma once
// The smelting rules, asked in registration order: the generic ore, dust
// and mushroom rules first, then the fixed pairs. Filled once at start-up,
// read only afterwards.
#include <cstddef>
#include <list>
#include <memory>

#include "content/SmeltingRule.h"

class SmeltingRuleRegistry {
public:
    void registerAllRules();
    void shutdown();

    void registerRule(std::unique_ptr<SmeltingRule> rule);
    void registerBasicRule(const ItemStack& input, const ItemStack& output);

    // False for the empty stack.
    bool canSmelt(const ItemStack& stack) const;
    // The result of the first rule that takes the stack; empty for none.
    ItemStack getSmeltingResult(const ItemStack& stack) const;
    size_t getRuleCount() const { return rules.size(); }
    const std::list<std::unique_ptr<SmeltingRule>>& getRules() const { return rules; }

private:
    std::list<std::unique_ptr<SmeltingRule>> rules;
};

extern SmeltingRuleRegistry smeltingRuleRegistry;
