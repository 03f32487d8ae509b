#pragma once
// The nuclear reactor's components, each with the description it gives of
// itself; the reactor block gets one panel with every registered component.
#include <vector>

#include "ingame/ItemUsageProvider.h"
#include "items/ItemStack.h"

class NuclearReactorUsageProvider : public ItemUsageProvider {
public:
    void getItemUsages(const ItemStack& stack, ItemUsageRequest& request) override;

private:
    // One slot per reactor component among the stacks, in their order.
    static Widget* makeUsage(const std::vector<ItemStack>& stacks, ItemUsageRequest& request);
};
