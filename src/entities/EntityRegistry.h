#pragma once
// Entity types with their factories.

class EntityRegistry {
public:
    void registerAllEntities();
    void shutdown();
};

extern EntityRegistry entityRegistry;
