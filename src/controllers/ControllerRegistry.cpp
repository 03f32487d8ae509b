#include "controllers/ControllerRegistry.h"

ControllerRegistry controllerRegistry;

void ControllerRegistry::registerAllControllers() {}
void ControllerRegistry::shutdown() {}
