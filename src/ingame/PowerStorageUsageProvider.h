#pragma once
// Energy-holding items in the accumulator and the substation: emptied from
// the supply slot into the store, charged in the drain slot.
#include "ingame/ItemUsageProvider.h"

class PowerStorageUsageProvider : public ItemUsageProvider {
public:
    void getItemUsages(const ItemStack& stack, ItemUsageRequest& request) override;
};
