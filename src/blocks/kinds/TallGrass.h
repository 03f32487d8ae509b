#pragma once
// Tall grass: entities pass through it, it stands anywhere, any change of
// the cell below breaks it, and breaking it now and then yields wheat seeds.
#include "blocks/SpriteBlock.h"

class TallGrass : public SpriteBlock {
public:
    explicit TallGrass(std::string name);

    bool isIntersectedBy(World& world, Position position, const BoundingBox<fixed>& box) override;
    bool canManuallyDig() override;
    bool canSweepAway() override;
    void onNeighborUpdated(LocalWorld& world, Position position, Side side) override;
    // A wheat-seeds block item with a chance of 30 in 100, else nothing.
    void getHarvestedStacks(LocalWorld& world, Position position, std::vector<ItemStack>& out) override;
};
