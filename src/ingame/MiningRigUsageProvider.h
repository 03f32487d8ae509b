#pragma once
// What the mining rig consumes: lasers and steel ingots, each with what it
// does for the rig; the rig block is shown with both.
#include <string>
#include <unordered_map>
#include <vector>

#include "ingame/ItemUsageProvider.h"

class MiningRigUsageProvider : public ItemUsageProvider {
public:
    void getItemUsages(const ItemStack& stack, ItemUsageRequest& request) override;

    // Item name to what it does for the rig.
    static const std::unordered_map<std::string, std::string> usageDescriptions;

private:
    static Widget* makeUsagePanel(const std::vector<std::string>& itemNames, ItemUsageRequest& request);
};
