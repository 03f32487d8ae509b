#pragma once
// Wheat, registered as its seeds: the young plant is the seeds block.
#include "blocks/kinds/FarmPlant.h"

class WheatPlant : public FarmPlant {
public:
    explicit WheatPlant(std::string name);

    int getGrowthStageTicks(int nutrition) override;
    int getWaterUsage() override;
    void getFarmHarvest(int quality, std::vector<ItemStack>& out) override;
};
