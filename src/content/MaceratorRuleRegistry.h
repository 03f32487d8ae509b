#pragma once
// The macerator rules, asked in registration order: grinding outputs, then
// ores, then ingots, then the fixed pairs. Filled once at start-up, read
// only afterwards.
#include <cstddef>
#include <list>
#include <memory>

#include "content/MaceratorRule.h"

class MaceratorRuleRegistry {
public:
    void registerAllRules();
    void shutdown();

    void registerRule(std::unique_ptr<MaceratorRule> rule);
    void registerBasicRule(const ItemStack& input, const ItemStack& output);

    // The first non-empty output of the rules; empty for the empty stack.
    ItemStack getMaceratorOutput(const ItemStack& stack) const;
    size_t getRuleCount() const { return rules.size(); }
    const std::list<std::unique_ptr<MaceratorRule>>& getRules() const { return rules; }

private:
    std::list<std::unique_ptr<MaceratorRule>> rules;
};

extern MaceratorRuleRegistry maceratorRuleRegistry;
