#pragma once
// A tulip: entities pass through it, it is placed only on dirt or grass and
// any change of the cell below breaks it.
#include "blocks/SpriteBlock.h"

class Tulip : public SpriteBlock {
public:
    explicit Tulip(std::string name);

    bool isIntersectedBy(World& world, Position position, const BoundingBox<fixed>& box) override;
    bool canManuallyDig() override;
    bool canSweepAway() override;
    void onNeighborUpdated(LocalWorld& world, Position position, Side side) override;
    bool canPlace(LocalWorld& world, IWorldActor& actor, Position position, Side side, uint8_t& meta) override;
};
