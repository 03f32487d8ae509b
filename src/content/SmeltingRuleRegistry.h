#pragma once
// The built-in smelting rules.

class SmeltingRuleRegistry {
public:
    void registerAllRules();
    void shutdown();
};

extern SmeltingRuleRegistry smeltingRuleRegistry;
