#pragma once
// The world types offered at creation.

class WorldTypeRegistry {
public:
    void registerAllWorldTypes();
    void shutdown();
};

extern WorldTypeRegistry worldTypeRegistry;
