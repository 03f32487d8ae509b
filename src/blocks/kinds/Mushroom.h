#pragma once
// A mushroom of one variant ("oyster", "agaric", "mycena"): a cap on a stem
// that entities pass through, placed only on dirt or grass and broken by any
// change of the cell below.
#include "blocks/SpriteBlock.h"

class Mushroom : public SpriteBlock {
public:
    Mushroom(std::string name, std::string displayName, const std::string& variant);

    bool isIntersectedBy(World& world, Position position, const BoundingBox<fixed>& box) override;
    bool canManuallyDig() override;
    bool canSweepAway() override;
    void onNeighborUpdated(LocalWorld& world, Position position, Side side) override;
    bool canPlace(LocalWorld& world, IWorldActor& actor, Position position, Side side, uint8_t& meta) override;
};
