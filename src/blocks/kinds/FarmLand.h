#pragma once
// Soil that crops and saplings grow on. Meta bits 0-1 are the nutrition,
// bits 2-3 the water level, bit 4 the furrow orientation; bits 5-7 are
// carried over by every update.
#include "blocks/SpriteBlock.h"

class FarmLand : public SpriteBlock {
public:
    explicit FarmLand(std::string name);

    static int getNutritionFromMeta(uint8_t meta) { return meta & 3; }
    static int getWaterLevelFromMeta(uint8_t meta) { return (meta >> 2) & 3; }
    // Callers pass nutrition and water 0 to 3.
    static uint8_t makeUpdatedMeta(uint8_t meta, int nutrition, int water) {
        return static_cast<uint8_t>((meta & 0xF0) | (water << 2) | nutrition);
    }
    // 32 states: orientation outermost, then water level, then nutrition.
    static std::vector<Sprite> makeSprites();
    // Replaces the position's pending signals by a water check 60 to 119 steps ahead.
    static void scheduleWaterCheck(LocalWorld& world, Position position);

    static constexpr uint32_t waterCheckCode = 1;

    void getCollisionBoxes(World& world, Position position, std::vector<BoundingBox<fixed>>& out) override;
    void getHarvestedStacks(LocalWorld& world, Position position, std::vector<ItemStack>& out) override;
    bool canManuallyDig() override;
    bool isFluidInteractable() override;
    void onPlaced(LocalWorld& world, Chunk& chunk, Position position) override;
    void onNeighborUpdated(LocalWorld& world, Position position, Side side) override;
    // Waters the land by one level from 64 units of water in the held item.
    void onInteract(LocalWorld& world, Player& player, Position position, Side side, const RGBABytes& color) override;
    void onSignal(LocalWorld& world, Position position, uint32_t code) override;

private:
    // Draws one water level from water or much wetter land beside it.
    void checkWater(LocalWorld& world, Position position);
};
