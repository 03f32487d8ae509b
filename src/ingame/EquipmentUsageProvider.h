#pragma once
// Items the player wears or carries as equipment, with their description.
#include "ingame/ItemUsageProvider.h"

class EquipmentUsageProvider : public ItemUsageProvider {
public:
    void getItemUsages(const ItemStack& stack, ItemUsageRequest& request) override;
};
