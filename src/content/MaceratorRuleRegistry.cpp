#include "content/MaceratorRuleRegistry.h"

MaceratorRuleRegistry maceratorRuleRegistry;

void MaceratorRuleRegistry::registerAllRules() {}
void MaceratorRuleRegistry::shutdown() {}
