#pragma once
// The built-in fuel rules.

class FuelRuleRegistry {
public:
    void registerAllRules();
    void shutdown();
};

extern FuelRuleRegistry fuelRuleRegistry;
