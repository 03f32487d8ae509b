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
    // Schedules the first growth step when the farmland below has nutrition.
    void onPlaced(LocalWorld& world, Chunk& chunk, Position position) override;
    // Code 0 is a growth step: one unit of the farmland's water per stage,
    // and at the last the tree, for one unit of its nutrition.
    void onSignal(LocalWorld& world, Position position, uint32_t code) override;
    void onNeighborUpdated(LocalWorld& world, Position position, Side side) override;
    void getHarvestedStacks(LocalWorld& world, Position position, std::vector<ItemStack>& out) override;
    bool isIntersectedBy(World& world, Position position, const BoundingBox<fixed>& box) override;

    Tree::Sculpture& getShape() const { return shape; }

    static constexpr uint32_t growthCode = 0;
    static constexpr int lastStage = 127;

private:
    void scheduleGrowth(LocalWorld& world, Position position, int nutrition);

    Tree::Sculpture& shape;
};
