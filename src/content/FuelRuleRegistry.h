#pragma once
// The fuel rules: which stacks burn in fuel slots and how long one item
// burns. Filled once at start-up, read only afterwards.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "content/FuelRule.h"

class ItemStack;

class FuelRuleRegistry {
public:
    void registerAllRules();
    void shutdown();

    void registerRule(std::unique_ptr<FuelRule> rule);
    void registerBasicFuel(const ItemStack& stack, uint32_t amount);

    // Whether any rule takes the stack (its count is not looked at).
    bool isValidFuel(const ItemStack& stack) const;
    // The largest amount of the rules that take the stack; 0 for none.
    uint32_t getFuelAmount(const ItemStack& stack) const;
    size_t getRuleCount() const { return rules.size(); }
    const std::vector<std::unique_ptr<FuelRule>>& getRules() const { return rules; }

private:
    std::vector<std::unique_ptr<FuelRule>> rules;
};

extern FuelRuleRegistry fuelRuleRegistry;
