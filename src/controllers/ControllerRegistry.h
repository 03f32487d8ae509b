#pragma once
// Controller ids with their factories.

class ControllerRegistry {
public:
    void registerAllControllers();
    void shutdown();
};

extern ControllerRegistry controllerRegistry;
