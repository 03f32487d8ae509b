#pragma once
// Every block type by name and in registration order.

class BlockRegistry {
public:
    void registerAllBlocks();
    void shutdown();
    void loadBoxesOnServer();
};

extern BlockRegistry blockRegistry;
