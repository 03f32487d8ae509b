#pragma once
// The uranium refinery turning uranium dust into refined uranium: the same
// diagram for the dust and for the refinery block.
#include "ingame/ItemUsageProvider.h"

class UraniumRefineryUsageProvider : public ItemUsageProvider {
public:
    void getItemUsages(const ItemStack& stack, ItemUsageRequest& request) override;

private:
    static bool isRelevantItem(const ItemStack& stack);
};
