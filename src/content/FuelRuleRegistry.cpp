#include "content/FuelRuleRegistry.h"

FuelRuleRegistry fuelRuleRegistry;

void FuelRuleRegistry::registerAllRules() {}
void FuelRuleRegistry::shutdown() {}
