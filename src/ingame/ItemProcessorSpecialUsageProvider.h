#pragma once
// Batteries and machine upgrades in the item processors (macerator and
// electric furnace): a diagram of the processor's panel with the stack in
// the recharge slot or in the first upgrade slot.
#include "ingame/ItemUsageProvider.h"

class ItemProcessorSpecialUsageProvider : public ItemUsageProvider {
public:
    void getItemUsages(const ItemStack& stack, ItemUsageRequest& request) override;
};
