#include "content/ItemUsageRegistry.h"

ItemUsageRegistry itemUsageRegistry;

void ItemUsageRegistry::init() {}
