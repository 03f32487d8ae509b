#pragma once
// A small stone lying on solid ground; entities pass through it, water
// washes it away, and it falls off (dropping itself) when the ground goes.
#include "blocks/BasicBlock.h"

class Pebble : public BasicBlock {
public:
    explicit Pebble(std::string name);

    bool canPlace(LocalWorld& world, IWorldActor& actor, Position position, Side side, uint8_t& meta) override;
    void onNeighborUpdated(LocalWorld& world, Position position, Side side) override;
    bool isIntersectedBy(World& world, Position position, const BoundingBox<fixed>& box) override;
    bool canSweepAway() override;
};
