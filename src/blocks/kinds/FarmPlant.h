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

    static constexpr uint32_t growthCode = 0;

    bool canPlace(LocalWorld& world, IWorldActor& actor, Position position, Side side, uint8_t& meta) override;
    // Schedules the first growth step by the nutrition of the land below.
    void onPlaced(LocalWorld& world, Chunk& chunk, Position position) override;
    void onSignal(LocalWorld& world, Position position, uint32_t code) override;
    // Breaks the plant when the farmland below goes.
    void onNeighborUpdated(LocalWorld& world, Position position, Side side) override;
    // The cheat grower forces the next growth step of a young plant.
    void onInteract(LocalWorld& world, Player& player, Position position, Side side, const RGBABytes& color) override;
    // A ripe plant gives its harvest and leaves air.
    bool tryHarvestAt(LocalWorld& world, Position position, std::vector<ItemStack>& out) override;
    void getHarvestedStacks(LocalWorld& world, Position position, std::vector<ItemStack>& out) override;
    bool isIntersectedBy(World& world, Position position, const BoundingBox<fixed>& box) override;
    bool canManuallyDig() override;
    bool canSweepAway() override;

protected:
    void grow(LocalWorld& world, Position position);

    FarmPlant(std::string name, std::string displayName, const std::vector<std::string>& stateNames);
};
