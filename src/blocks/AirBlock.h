#pragma once
// The type of empty space, registered as "main:air". It stands for every
// unknown block name and id.
#include "blocks/Block.h"

class AirBlock : public Block {
public:
    explicit AirBlock(std::string name);

    void loadBlockSprites(BlockAtlas& atlas, Bitmap& icon, VoxelSprite& iconSprite) override;
    // The atlas's air voxel.
    uint32_t getBlockSprite(Position position, uint8_t meta, World& world) override;
    void getHarvestedStacks(LocalWorld& world, Position position, std::vector<ItemStack>& out) override;
    bool isFullyOpaque() override;
    void getCollisionBoxes(World& world, Position position, std::vector<BoundingBox<fixed>>& out) override;
    // No boxes, so nothing meets air; said directly, as moving entities ask
    // it for most cells they test.
    bool isIntersectedBy(World& world, Position position, const BoundingBox<fixed>& box) override;
    bool canReplaceWithPlacedBlock() override;
    bool canSweepAway() override;
};
