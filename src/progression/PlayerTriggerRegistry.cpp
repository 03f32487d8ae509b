#include "progression/PlayerTriggerRegistry.h"

PlayerTriggerRegistry playerTriggerRegistry;

void PlayerTriggerRegistry::registerAllTriggers() {}
