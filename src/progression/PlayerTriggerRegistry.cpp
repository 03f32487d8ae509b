#include "progression/PlayerTriggerRegistry.h"

PlayerTriggerRegistry playerTriggerRegistry;

void PlayerTriggerRegistry::registerAllTriggers() {}

// No achievement is filed under any key until the achievement table exists.
void PlayerTriggerRegistry::raise(Player&, const std::string&) {}
