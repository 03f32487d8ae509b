#pragma once
// Fluid-holding items emptied into a barrel and filled from it.
#include "ingame/ItemUsageProvider.h"

class BarrelUsageProvider : public ItemUsageProvider {
public:
    void getItemUsages(const ItemStack& stack, ItemUsageRequest& request) override;
};
