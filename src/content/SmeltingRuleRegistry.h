#pragma once
// The built-in smelting rules.
#include <cstddef>

class SmeltingRuleRegistry {
public:
    void registerAllRules();
    void shutdown();
    // The number of registered rules; none are registered yet.
    size_t getRuleCount() const { return 0; }
};

extern SmeltingRuleRegistry smeltingRuleRegistry;
