#pragma once
// The item usage providers in their fixed order.

class ItemUsageRegistry {
public:
    void init();
};

extern ItemUsageRegistry itemUsageRegistry;
