#pragma once
// The built-in macerator rules.

class MaceratorRuleRegistry {
public:
    void registerAllRules();
    void shutdown();
};

extern MaceratorRuleRegistry maceratorRuleRegistry;
