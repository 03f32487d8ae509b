#pragma once
// The built-in fuel rules.
#include <cstddef>

class FuelRuleRegistry {
public:
    void registerAllRules();
    void shutdown();
    // The number of registered rules; none are registered yet.
    size_t getRuleCount() const { return 0; }
};

extern FuelRuleRegistry fuelRuleRegistry;
