/*
 * Supplies wheat's growth time, water use and harvest to the farm plant base.
 */
#include "blocks/kinds/WheatPlant.h"

#include "blocks/BlockRegistry.h"
#include "items/ItemStack.h"

WheatPlant::WheatPlant(std::string name)
    : FarmPlant(std::move(name), "Wheat seeds", {"stage0", "stage1", "stage2", "dead"}) {}

int WheatPlant::getGrowthStageTicks(int nutrition) {
    // Level 3 takes a third of the ticks of level 1; levels outside 1 to 3 give 0.
    switch (nutrition) {
    case 1: return 259200;
    case 2: return 172800;
    case 3: return 86400;
    default: return 0;
    }
}

int WheatPlant::getWaterUsage() {
    return 1;
}

void WheatPlant::getFarmHarvest(int quality, std::vector<ItemStack>& out) {
    out.push_back(blockRegistry.getBlockByName("main:wheatSeeds").toItemStack(quality == 3 ? 2 : 1));
    // The yield doubles with each quality step: 1, 2, 4 and 8 for 0 to 3.
    ItemStack wheat("main:wheat", 1 << quality);
    if (!wheat.isEmpty()) out.push_back(std::move(wheat));
}
