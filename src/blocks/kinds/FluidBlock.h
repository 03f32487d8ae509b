#pragma once
// The placed form of a fluid; one type per fluid. A cell holds meta + 1
// units (meta 255 is a full cell) and moves them one unit at a time through
// its own scheduled signal (code 0): it falls into what it can wash away
// below, is pulled down into fluid below, levels out with fluid beside it
// and spreads sideways into free cells. It looks like a layer 1 to 8 voxels
// high, by the amount.
#include <array>
#include <memory>
#include <string>

#include "blocks/Block.h"

class Fluid;
class SwimPhysics;

class FluidBlock : public Block {
public:
    FluidBlock(std::string name, std::string fluidName);
    ~FluidBlock() override;

    // Eight layer sprites, from one voxel high to the full cell; no icon.
    void loadBlockSprites(BlockAtlas& atlas, Bitmap& icon, VoxelSprite& iconSprite) override;
    uint32_t getBlockSprite(Position position, uint8_t meta, World& world) override;
    bool isIntersectedByRay(World& world, Position position, glm::vec<3, fixed> origin, glm::vec<3, fixed> direction,
                            Side& side, RGBABytes& color) override;
    bool isIntersectedBy(World& world, Position position, const BoundingBox<fixed>& box) override;
    bool isFullyOpaque() override;
    bool concealsFluidBelow() override;
    bool isFluid() override;
    void onNeighborUpdated(LocalWorld& world, Position position, Side side) override;
    void onPlaced(LocalWorld& world, Chunk& chunk, Position position) override;
    void onSignal(LocalWorld& world, Position position, uint32_t code) override;
    bool canReplaceWithPlacedBlock() override;
    MovementPhysics& getMovementPhysicsInside() override;
    void onEntering(World& world, PhysicsEntity& entity) override;
    void onLeaving(World& world, PhysicsEntity& entity) override;

    const std::string& getFluidName() const { return fluidName; }
    // The layer height in voxels (1 to 8) that a meta shows.
    static int getLayerHeight(uint8_t meta) { return meta / 32 + 1; }

private:
    // The fluid of fluidName; its absence is a catalogue fault that ends the process.
    Fluid& getFluid() const;
    bool isSameFluid(const Block* block) const;
    void sinkOneUnit(LocalWorld& world, Position position);
    void playSound(World& world, PhysicsEntity& entity, bool entering);

    std::unique_ptr<SwimPhysics> swimPhysics;
    std::array<uint32_t, 8> levelSprites{};
    std::string fluidName;
};
