#pragma once
// The built-in macerator rules.
#include <cstddef>

class MaceratorRuleRegistry {
public:
    void registerAllRules();
    void shutdown();
    // The number of registered rules; none are registered yet.
    size_t getRuleCount() const { return 0; }
};

extern MaceratorRuleRegistry maceratorRuleRegistry;
