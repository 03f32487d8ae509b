#pragma once
// A crop standing on farmland. Meta bits 0-1 are the stage (0 seedling,
// 1 growing, 2 ripe, 3 dead), bits 2-3 the quality: the farmland's
// nutrition at the first growth step.
#include "blocks/SpriteBlock.h"

class FarmPlant : public SpriteBlock {
public:
    // Base delay before the next growth step, by the farmland's nutrition.
    virtual int getGrowthStageTicks(int nutrition) = 0;
    // Water levels spent per growth step.
    virtual int getWaterUsage() = 0;
    // The harvest of a ripe plant of that quality.
    virtual void getFarmHarvest(int quality, std::vector<ItemStack>& out) = 0;

    bool canPlace(LocalWorld& world, IWorldActor& actor, Position position, Side side, uint8_t& meta) override;
    void getHarvestedStacks(LocalWorld& world, Position position, std::vector<ItemStack>& out) override;
    bool isIntersectedBy(World& world, Position position, const BoundingBox<fixed>& box) override;
    bool canManuallyDig() override;
    bool canSweepAway() override;

protected:
    FarmPlant(std::string name, std::string displayName, const std::vector<std::string>& stateNames);
};
