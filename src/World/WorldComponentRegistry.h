#pragma once
// The world component kinds, in grid-node slot order.

class WorldComponentRegistry {
public:
    void registerAllComponents();
    void shutdown();
};

extern WorldComponentRegistry worldComponentRegistry;
