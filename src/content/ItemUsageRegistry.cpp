/*
 * Hands one stack and one shared request to each provider in turn.
 */
#include "content/ItemUsageRegistry.h"

ItemUsageRegistry itemUsageRegistry;

void ItemUsageRegistry::init() {}

void ItemUsageRegistry::getItemUsages(const ItemStack& stack, ItemUsageRequest& request) {
    for (const auto& provider : providers) provider->getItemUsages(stack, request);
}
