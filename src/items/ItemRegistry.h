#pragma once
// Every item kind by its "main:" name.

class ItemRegistry {
public:
    void registerAllItems();
    void shutdown();
};

extern ItemRegistry itemRegistry;
