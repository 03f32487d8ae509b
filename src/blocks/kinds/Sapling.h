#pragma once
// A young tree planted on farmland. Bit 0 of the meta marks it dead, bits 1
// to 7 are its growth stage (0 to 127).
#include "blocks/SpriteBlock.h"
#include "worldgen/Tree.h"

class Sapling : public SpriteBlock {
public:
    Sapling(std::string name, std::string displayName, Tree::Sculpture& shape);

    bool canManuallyDig() override;
    bool canPlace(LocalWorld& world, IWorldActor& actor, Position position, Side side, uint8_t& meta) override;
    void onNeighborUpdated(LocalWorld& world, Position position, Side side) override;
    void getHarvestedStacks(LocalWorld& world, Position position, std::vector<ItemStack>& out) override;
    bool isIntersectedBy(World& world, Position position, const BoundingBox<fixed>& box) override;

    Tree::Sculpture& getShape() const { return shape; }

private:
    Tree::Sculpture& shape;
};
