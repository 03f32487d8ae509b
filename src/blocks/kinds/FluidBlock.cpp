/*
 * Moves a fluid through the world in whole units and supplies its layer looks, swimming physics
 * and splash sounds. Placement and neighbour changes schedule signal 0, and onSignal answers it by
 * running sinkOneUnit as many times as the fluid's flow rate. Such a step first drops a unit, then
 * draws units from above and from fuller neighbours, then spreads one sideways, sending further
 * signals on the way. The amounts live in the world's block meta, not in this object. Since meta 0
 * still means one unit, a cell giving up its last unit has to be emptied instead of decremented.
 */
#include "blocks/kinds/FluidBlock.h"

#include "World/LocalWorld.h"
#include "blocks/BlockAtlas.h"
#include "blocks/BlockSprite.h"
#include "blocks/TextureVoxelizer.h"
#include "content/FluidRegistry.h"
#include "core/Log.h"
#include "core/Sound.h"
#include "entities/PhysicsEntity.h"
#include "entities/SwimPhysics.h"

namespace {

using Position = Block::Position;

// A block a flowing fluid may take the place of.
bool isFree(Block* block) {
    // Null counts as not free, so fluid never flows into a cell that cannot be read.
    return block && block->canSweepAway();
}

Position step(Position position, Side side) {
    return position + side.out();
}

} // namespace

FluidBlock::FluidBlock(std::string name, std::string fluidName)
    : Block(std::move(name), "<FLUID BLOCK>", 0.0f), fluidName(std::move(fluidName)) {
    // Registered before the blocks in a session; a registry without it keeps the default colour.
    if (Fluid* fluid = fluidRegistry.getFluidByName(this->fluidName)) mapColor = fluid->getMapColor();
}

// Defaulted here because the header only forward-declares SwimPhysics, and unique_ptr needs the
// complete type to delete it.
FluidBlock::~FluidBlock() = default;

Fluid& FluidBlock::getFluid() const {
    // Looked up on each call, so the constructor can tolerate a missing fluid while actual use
    // cannot.
    Fluid* fluid = fluidRegistry.getFluidByName(fluidName);
    if (!fluid) crash(formatString("The fluid block '$+' names the unknown fluid '$+'.", name, fluidName));
    return *fluid;
}

void FluidBlock::loadBlockSprites(BlockAtlas& atlas, Bitmap&, VoxelSprite&) {
    const std::string& texture = getFluid().getTexture();
    TextureVoxelizer voxelizer({texture, texture, texture, texture, texture, texture});
    for (int k = 1; k <= 8; ++k) {
        BlockSprite sprite;
        voxelizer.makeBox(sprite, BoundingBox<int>(0, 0, 0, 8, 8, k));
        levelSprites[k - 1] = atlas.addSprite(sprite);
    }
}

uint32_t FluidBlock::getBlockSprite(Position, uint8_t meta, World&) {
    // Meta 0 to 31 picks index 0, one voxel high; meta 100 picks index 3, four voxels; meta 255
    // picks index 7, the full cell.
    return levelSprites[meta / 32];
}

bool FluidBlock::isIntersectedByRay(World&, Position, glm::vec<3, fixed>, glm::vec<3, fixed>, Side&, RGBABytes&) {
    return false;
}

bool FluidBlock::isIntersectedBy(World&, Position, const BoundingBox<fixed>&) {
    return false;
}

bool FluidBlock::isFullyOpaque() {
    return false;
}

bool FluidBlock::concealsFluidBelow() {
    return true;
}

bool FluidBlock::isFluid() {
    return true;
}

bool FluidBlock::canReplaceWithPlacedBlock() {
    return true;
}

bool FluidBlock::isSameFluid(const Block* block) const {
    return block && block->getName() == name;
}

void FluidBlock::onNeighborUpdated(LocalWorld& world, Position p, Side side) {
    Position n = step(p, side);
    Block* neighbor = world.getBlockAt(n);
    std::optional<uint8_t> ownMeta = world.getBlockMeta(p);
    if (!neighbor || !ownMeta) return;
    uint8_t m = *ownMeta;
    // The unit count is kept: a cell at meta 3 drops to 2 and the neighbour starts at 0, four
    // units before and after. A last unit leaves only downwards, and nothing flows up.
    if (isFree(neighbor) && side != Side::Top && (m > 0 || side == Side::Bottom)) {
        world.breakBlock(n, false);
        world.setBlockAt(n, name, 0, true);
        if (m > 0) {
            world.setBlockMeta(p, static_cast<uint8_t>(m - 1), false);
            world.sendSignal(p, 0, 1);
        } else {
            world.setBlockAt(p, 0, 0, true);
        }
        world.sendSignal(n, 0, 1);
    } else if (isSameFluid(neighbor) && (m < world.getBlockMeta(n).value_or(0) || side == Side::Top)) {
        world.sendSignal(p, 0, 1);
        world.sendSignal(n, 0, 1);
    }
}

void FluidBlock::onPlaced(LocalWorld& world, Chunk&, Position position) {
    world.sendSignal(position, 0, 1);
}

void FluidBlock::onSignal(LocalWorld& world, Position position, uint32_t code) {
    if (code != 0) {
        Block::onSignal(world, position, code);
        return;
    }
    // With a null neighbour the signal is sent again and nothing moves; going on would spend the
    // signal while ignoring that side.
    for (Side side : Side::all) {
        if (!world.getBlockAt(step(position, side))) {
            world.sendSignal(position, 0, 1);
            return;
        }
    }
    int rate = getFluid().getFlowRate();
    for (int k = 0; k < rate; ++k) sinkOneUnit(world, position);
}

void FluidBlock::sinkOneUnit(LocalWorld& world, Position p) {
    // An earlier step of this signal may have emptied or replaced the cell.
    if (world.getBlockAt(p) != this) return;
    int m = world.getBlockMeta(p).value_or(0);

    Position below = step(p, Side::Bottom);
    Block* down = world.getBlockAt(below);
    if (isFree(down)) {
        world.breakBlock(below, false);
        world.setBlockAt(below, name, 0, true);
        world.sendSignal(below, 0, 1);
        if (m == 0) {
            world.setBlockAt(p, 0, 0, true);
            return;
        }
        --m;
    } else if (isSameFluid(down) && world.getBlockMeta(below).value_or(255) < 255) {
        // Only wakes the lower cell, which draws the unit itself through its Top side.
        world.sendSignal(below, 0, 1);
    }

    for (Side side : Side::all) {
        if (side == Side::Bottom) continue;
        if (m >= 255) break;
        Position n = step(p, side);
        if (!isSameFluid(world.getBlockAt(n))) continue;
        int mn = world.getBlockMeta(n).value_or(0);
        // Sideways the gap must be at least two. With m = 3, a neighbour at 4 is skipped, as the
        // two would just swap levels endlessly; one at 5 gives a unit and both end at 4. From
        // above, any amount is taken.
        if (side != Side::Top && mn <= m + 1) continue;
        if (mn == 0) {
            world.setBlockAt(n, 0, 0, true);
        } else {
            world.setBlockMeta(n, static_cast<uint8_t>(mn - 1), false);
            world.sendSignal(n, 0, 1);
        }
        world.sendSignal(p, 0, 1);
        ++m;
    }

    // m was counted locally during the steps above, so it is stored here before a spread can lower
    // it again.
    world.setBlockMeta(p, static_cast<uint8_t>(m), true);
    if (m == 0) return;

    for (Side side : {Side::West, Side::East, Side::North, Side::South}) {
        Position n = step(p, side);
        if (!isFree(world.getBlockAt(n))) continue;
        world.breakBlock(n, false);
        world.setBlockAt(n, name, 0, true);
        world.setBlockMeta(p, static_cast<uint8_t>(m - 1), false);
        world.sendSignal(n, 0, 1);
        world.sendSignal(p, 0, 1);
        // One unit to one side per step; other free sides wait for later steps.
        return;
    }
}

MovementPhysics& FluidBlock::getMovementPhysicsInside() {
    // Created on first use and then reused, so the friction is read once per block type.
    if (!swimPhysics) swimPhysics = std::make_unique<SwimPhysics>(getFluid().getFriction());
    return *swimPhysics;
}

void FluidBlock::playSound(World& world, PhysicsEntity& entity, bool entering) {
    if (!world.isLocal()) return;
    const auto& position = entity.getPosition();
    const auto& velocity = entity.getVelocity();
    // Floored before the cast because a cast alone rounds towards zero: -0.5 belongs to cell -1,
    // not 0.
    Position cell(static_cast<int>(double(position.x.floor())), static_cast<int>(double(position.y.floor())),
                  static_cast<int>(double(position.z.floor())));
    Fluid& fluid = getFluid();
    world.playSound(entering ? fluid.getEnterSound() : fluid.getLeaveSound(), cell,
                    glm::vec3(float(double(velocity.x)), float(double(velocity.y)), float(double(velocity.z))));
}

void FluidBlock::onEntering(World& world, PhysicsEntity& entity) {
    playSound(world, entity, true);
}

void FluidBlock::onLeaving(World& world, PhysicsEntity& entity) {
    playSound(world, entity, false);
}
