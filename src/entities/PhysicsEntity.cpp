/*
 * Moves a box through the blocks one step at a time and tells blocks when it walks over, enters or
 * leaves them. update() applies friction and gravity, lets the blocks underfoot set a new carrier
 * velocity, then tries the whole displacement at once and falls back to short slides along each
 * axis. The tests share a cell cache that is filled after the walking-over calls and switched off
 * before the entering and leaving calls. A block that is not known yields no answer instead of
 * free or blocked, and callers must handle all three cases.
 */
#include "entities/PhysicsEntity.h"

#include <cmath>
#include <vector>

#include "World/World.h"
#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "core/Sound.h"
#include "entities/MovementPhysics.h"

namespace {

cint<int> floorToInt(fixed v) {
    // Shifting out the 32 fraction bits rounds down, so -0.5 gives -1.
    return static_cast<int>(static_cast<long long>(v.getRaw()) >> 32);
}

cint<int> truncToInt(fixed v) {
    // Rounds toward zero, so -0.5 gives 0 where floorToInt gives -1.
    return static_cast<int>(static_cast<long long>(static_cast<cint<long long>>(v)));
}

float toFloat(fixed v) {
    return static_cast<float>(static_cast<double>(v));
}

} // namespace

PhysicsEntity::PhysicsEntity(World& world, std::string typeName, uint64_t id, fixed3 position, fixed3 velocity)
    : Entity(world, std::move(typeName), id), position(position), velocity(velocity),
      carrierVelocity(fixed(), fixed(), fixed()) {}

Entity::BlockPosition PhysicsEntity::cellOf(const fixed3& point) {
    return {floorToInt(point.x), floorToInt(point.y), floorToInt(point.z)};
}

void PhysicsEntity::CellCache::cover(World& world, const BlockPosition& low, const BlockPosition& high) {
    origin = low;
    long long volume = 1;
    for (int a = 0; a < 3; ++a) {
        size[a] = static_cast<int>(high[a] - low[a]) + 1;
        // An empty or inverted axis counts as more than the capacity, which turns the cache off
        // instead of giving it a bad size.
        volume *= size[a] > 0 ? size[a] : capacity + 1;
    }
    // The limit matches the 64 bits of known, one per cell. A region of 2 × 2 × 3 cells is 12 and
    // fits; 5 × 5 × 3 is 75 and does not.
    active = volume <= capacity;
    refresh(world);
}

void PhysicsEntity::CellCache::refresh(World& world) {
    // The returned mask marks the entries already filled; the other cells are looked up at first
    // use.
    known = active ? world.readHeldBlocks(origin, size, blocks) : 0;
}

namespace {

// The block at a cell, from the cache while it is active and covers the
// cell, else from the world. Inlined where every cell of a box is tested.
template <typename Cache>
inline Block* cachedBlock(Cache& cells, World& world, const Entity::BlockPosition& cell) {
    if (cells.active) {
        // As unsigned numbers, offsets below the origin become huge, so one comparison per axis
        // rejects both sides of the region.
        auto i = static_cast<unsigned>(static_cast<int>(cell.x - cells.origin.x)),
             j = static_cast<unsigned>(static_cast<int>(cell.y - cells.origin.y)),
             k = static_cast<unsigned>(static_cast<int>(cell.z - cells.origin.z));
        if (i < unsigned(cells.size[0]) && j < unsigned(cells.size[1]) && k < unsigned(cells.size[2])) {
            // x runs fastest, then y, then z. In a 2 × 2 × 3 region the offset (1, 0, 2) gives (2
            // * 2 + 0) * 2 + 1 = 9. canGoTo computes the same layout by hand.
            unsigned index = (k * unsigned(cells.size[1]) + j) * unsigned(cells.size[0]) + i;
            uint64_t bit = uint64_t{1} << index;
            if (!(cells.known & bit)) {
                cells.blocks[index] = world.getBlockAt(cell);
                // A null result is marked known too, so an unknown block is not asked for again
                // until the next refresh.
                cells.known |= bit;
            }
            return cells.blocks[index];
        }
    }
    return world.getBlockAt(cell);
}

} // namespace

Block* PhysicsEntity::blockAt(const BlockPosition& cell) {
    return cachedBlock(cells, world, cell);
}

std::optional<bool> PhysicsEntity::canGoTo(const fixed3& p) {
    BoundingBox<fixed> box = getBoundingBox(p);
    cint<int> x0 = floorToInt(box.minX), y0 = floorToInt(box.minY), z0 = floorToInt(box.minZ);
    // The last cell is included: a box from 0.7 to 1.3 tests cells 0 and 1, and one ending exactly
    // at 2.0 also tests cell 2, where the block itself decides whether they meet.
    int nx = truncToInt(box.maxX) - x0, ny = truncToInt(box.maxY) - y0, nz = truncToInt(box.maxZ) - z0;
    // The catalogue's air meets nothing: most cells tested are air.
    Block* air = blockRegistry.findAirBlock();
    int ox = static_cast<int>(x0 - cells.origin.x), oy = static_cast<int>(y0 - cells.origin.y),
        oz = static_cast<int>(z0 - cells.origin.z);
    // Checks the whole box against the region once instead of each cell. The sums are widened so
    // that a large offset cannot overflow.
    if (cells.active && ox >= 0 && oy >= 0 && oz >= 0 && static_cast<long long>(ox) + nx < cells.size[0] &&
        static_cast<long long>(oy) + ny < cells.size[1] && static_cast<long long>(oz) + nz < cells.size[2]) {
        // Within the step's cells: walk their indices, in the same order.
        int rowStep = cells.size[0], layerStep = cells.size[0] * cells.size[1];
        // Order matters, because the first unknown or blocking cell decides between no value and
        // false; both walks must give the same answer.
        for (int i = 0; i <= nx; ++i)
            for (int j = 0; j <= ny; ++j) {
                int index = oz * layerStep + (oy + j) * rowStep + ox + i;
                for (int k = 0; k <= nz; ++k, index += layerStep) {
                    Block* block;
                    if (cells.known >> index & 1) {
                        block = cells.blocks[index];
                    } else {
                        block = cells.blocks[index] = world.getBlockAt({x0 + i, y0 + j, z0 + k});
                        cells.known |= uint64_t{1} << index;
                    }
                    if (!block) return std::nullopt;
                    if (block != air && block->isIntersectedBy(world, {x0 + i, y0 + j, z0 + k}, box)) return false;
                }
            }
        return true;
    }
    for (int i = 0; i <= nx; ++i)
        for (int j = 0; j <= ny; ++j)
            for (int k = 0; k <= nz; ++k) {
                BlockPosition cell(x0 + i, y0 + j, z0 + k);
                Block* block = cachedBlock(cells, world, cell);
                if (!block) return std::nullopt;
                if (block != air && block->isIntersectedBy(world, cell, box)) return false;
            }
    return true;
}

// Visits every cell even past a blocking one, whereas canGoTo may answer false before it reaches
// an unknown cell.
bool PhysicsEntity::knowsBlocksAt(const fixed3& p) {
    BoundingBox<fixed> box = getBoundingBox(p);
    cint<int> x0 = floorToInt(box.minX), y0 = floorToInt(box.minY), z0 = floorToInt(box.minZ);
    int nx = truncToInt(box.maxX) - x0, ny = truncToInt(box.maxY) - y0, nz = truncToInt(box.maxZ) - z0;
    for (int i = 0; i <= nx; ++i)
        for (int j = 0; j <= ny; ++j)
            for (int k = 0; k <= nz; ++k)
                if (!cachedBlock(cells, world, BlockPosition(x0 + i, y0 + j, z0 + k))) return false;
    return true;
}

bool PhysicsEntity::onCollision() {
    // False lets update() go on to the slide; an override that returns true leaves position and
    // velocity as it set them.
    return false;
}

void PhysicsEntity::onEnteringUnloadedChunk() {}

bool PhysicsEntity::wouldCollideWith(Block& block, const BlockPosition& cell) {
    std::vector<BoundingBox<fixed>> boxes;
    block.getCollisionBoxes(world, cell, boxes);
    BoundingBox<fixed> own = getBoundingBox(position);
    for (const BoundingBox<fixed>& box : boxes)
        if (box.overlaps(own)) return true;
    return false;
}

std::optional<bool> PhysicsEntity::isIntersectingBlock(const BoundingBox<fixed>& box, const BlockPosition& cell) {
    Block* block = world.getBlockAt(cell);
    if (!block) return std::nullopt;
    return block->isIntersectedBy(world, cell, box);
}

void PhysicsEntity::getIntersectedBlocks(BlockKindSet& out) {
    BoundingBox<fixed> box = getBoundingBox(position);
    // The upper edges are excluded: a box from z 10 to 11.8 is sampled at 10 and 11.
    for (fixed z = box.minZ; z < box.maxZ; z += fixed(1))
        for (fixed y = box.minY; y < box.maxY; y += fixed(1))
            for (fixed x = box.minX; x < box.maxX; x += fixed(1))
                if (Block* block = cachedBlock(cells, world, {floorToInt(x), floorToInt(y), floorToInt(z)}))
                    out.insert(block);
}

void PhysicsEntity::checkWalkingOver(const fixed3& point, const BoundingBox<fixed>& box) {
    BlockPosition cell = cellOf(point);
    Block* block = world.getBlockAt(cell);
    if (block && block->isIntersectedBy(world, cell, box)) block->onWalkingOver(world, cell, *this);
}

void PhysicsEntity::handleWalkingOver() {
    BoundingBox<fixed> box = getBoundingBox(position);
    // Lowers the box by about a tenth of a block, so that it reaches into the block it stands on.
    // A box within a single cell calls that block once for each of its four corners.
    box.minZ -= fixed::fromRaw(walkingProbeRaw);
    checkWalkingOver({box.minX, box.minY, box.minZ}, box);
    checkWalkingOver({box.maxX, box.minY, box.minZ}, box);
    checkWalkingOver({box.minX, box.maxY, box.minZ}, box);
    checkWalkingOver({box.maxX, box.maxY, box.minZ}, box);
}

void PhysicsEntity::updateVelocity() {
    Block* block = world.getBlockAt(cellOf(position));
    // Without a known block there is neither friction nor gravity in this step.
    if (!block) return;
    MovementPhysics& physics = block->getMovementPhysicsInside();
    float friction = physics.getFriction();
    glm::vec3 c = getFrictionCoefficients();
    for (int a = 0; a < 3; ++a) {
        fixed k(friction * c[a]);
        // With friction 0.01 and a coefficient of 5, k is about 0.05 and a velocity of 0.2 drops
        // to about 0.19. Gravity comes afterwards and is not damped until the next step.
        velocity[a] -= velocity[a] * k;
    }
    velocity.z -= fixed(physics.getGravity());
}

void PhysicsEntity::update() {
    fixed3 oldCarrier = carrierVelocity;
    // Cleared before handleWalkingOver(), where belts set it again; an entity that has left its
    // belt thus ends up with zero.
    carrierVelocity = fixed3(fixed(), fixed(), fixed());
    updateVelocity();
    handleWalkingOver();

    // Every box this update tests: here, one ground probe below, the whole
    // move ahead, and up to one block above it for a step up. canGoTo ends
    // its cells at the truncated maximum, one cell further than the floor
    // below zero.
    fixed3 d(velocity.x + oldCarrier.x, velocity.y + oldCarrier.y, velocity.z + oldCarrier.z);
    {
        BoundingBox<fixed> here = getBoundingBox(position);
        BoundingBox<fixed> ahead = getBoundingBox(fixed3(position.x + d.x, position.y + d.y, position.z + d.z));
        BlockPosition low(floorToInt(std::min(here.minX, ahead.minX)), floorToInt(std::min(here.minY, ahead.minY)),
                          floorToInt(std::min(here.minZ, ahead.minZ) - fixed::fromRaw(groundProbeRaw)));
        BlockPosition high(truncToInt(std::max(here.maxX, ahead.maxX)), truncToInt(std::max(here.maxY, ahead.maxY)),
                           truncToInt(std::max(here.maxZ, ahead.maxZ) + fixed(1)));
        // Comes after the walking-over calls, so the cache holds the blocks as those calls left
        // them.
        cells.cover(world, low, high);
    }
    struct Deactivate {
        CellCache& cells;
        // Turns the cache off on every way out, exceptions included, so later lookups do not read
        // stale blocks.
        ~Deactivate() { cells.active = false; }
    } deactivate{cells};

    BlockKindSet before;
    getIntersectedBlocks(before);

    if (onGround) {
        std::optional<bool> below = canGoTo(position - fixed3(fixed(), fixed(), fixed::fromRaw(groundProbeRaw)));
        // Unknown ground counts as no ground. This only clears the flag; the slide below sets it
        // on landing.
        if (!below || *below) onGround = false;
    }

    // Moves the change of carrier into the entity's own velocity, so the total d stays what the
    // cache region was sized for. Leaving a belt of 0.1 with no velocity of its own, the entity
    // keeps 0.1; stepping onto one it gets -0.1, which friction wears away until the belt carries
    // it along.
    for (int a = 0; a < 3; ++a) velocity[a] += oldCarrier[a] - carrierVelocity[a];
    d = fixed3(velocity.x + carrierVelocity.x, velocity.y + carrierVelocity.y, velocity.z + carrierVelocity.z);

    std::optional<bool> free = canGoTo(fixed3(position.x + d.x, position.y + d.y, position.z + d.z));
    if (!free) {
        // The position is not advanced here when a block is unknown.
        onEnteringUnloadedChunk();
    } else if (*free) {
        for (int a = 0; a < 3; ++a) position[a] += d[a];
    } else if (!onCollision()) {
        // A collision handler may have changed blocks.
        cells.refresh(world);
        glm::vec3 df(toFloat(d.x), toFloat(d.y), toFloat(d.z));
        float length = std::sqrt(df.x * df.x + df.y * df.y + df.z * df.z);
        // A blocked move of at most slideStep is not slid at all, and position and velocity stay
        // as they are.
        if (length > slideStep) {
            glm::vec3 u = df / length;
            bool landed = false;
            // Whether the position was last found free: an axis that does
            // not move then needs no test of its own.
            bool atFreeSpot = false;
            // A length of 0.1 gives three rounds, leaving 0.07, 0.04 and then 0.01, which is
            // dropped. The second test ends the slide early once all axes are blocked.
            while (length > slideStep && std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z) > 0.01f) {
                for (int a = 0; a < 3; ++a) {
                    if (u[a] == 0 && atFreeSpot) continue;
                    fixed old = position[a];
                    // One axis at a time, so a wall across x takes away only the x part and the
                    // entity still slides along y and z.
                    position[a] += fixed(u[a] * slideStep);
                    std::optional<bool> ok = canGoTo(position);
                    atFreeSpot = ok && *ok;
                    // An unknown block stops the axis just as a solid one does.
                    if (!atFreeSpot) {
                        position[a] = old;
                        // Must come before u[a] is zeroed, since the sign of u.z tells a landing
                        // from a bump against a ceiling.
                        if (a == 2 && !onGround && u.z < 0) {
                            onGround = true;
                            landed = true;
                        }
                        u[a] = 0;
                        velocity[a] = fixed();
                    }
                }
                length -= slideStep;
            }
            // Passes the original displacement, because velocity.z has been zeroed by the landing.
            if (landed) playFallingSound(d);
        }
    }

    BlockKindSet after;
    getIntersectedBlocks(after);
    // The callbacks below may change blocks, so lookups must go to the world from here on.
    cells.active = false;
    // Kinds are compared, not cells: moving between two cells of the same kind calls nothing. All
    // leaving calls come before the entering ones.
    for (size_t i = 0; i < before.size(); ++i)
        if (!after.contains(before.at(i))) before.at(i)->onLeaving(world, *this);
    for (size_t i = 0; i < after.size(); ++i)
        if (!before.contains(after.at(i))) after.at(i)->onEntering(world, *this);
}

void PhysicsEntity::playFallingSound(const fixed3& d) {
    float dz = toFloat(d.z);
    // Falls slower than 0.09 blocks per step are silent.
    if (dz >= -0.09f) return;
    BoundingBox<fixed> box = getBoundingBox(position);
    glm::vec3 soundAt(toFloat(box.minX + box.maxX) * 0.5f, toFloat(box.minY + box.maxY) * 0.5f,
                      toFloat(box.minZ) + 0.1f);
    BoundingBox<fixed> probe = box;
    probe.minZ -= fixed(0.1f);
    float footprint = toFloat(box.maxX - box.minX) * toFloat(box.maxY - box.minY);
    float volume = toFloat(box.getVolume());
    cint<int> z = floorToInt(box.minZ - fixed(0.1f));
    cint<int> x0 = floorToInt(box.minX), y0 = floorToInt(box.minY);
    // Rounding the maximum up leaves out a cell that is only touched: 0.7 to 1.3 spans two cells,
    // and so does 0.7 to 2.0.
    int nx = floorToInt(box.maxX.ceil()) - x0, ny = floorToInt(box.maxY.ceil()) - y0;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            BlockPosition cell(x0 + i, y0 + j, z);
            Block* block = world.getBlockAt(cell);
            if (!block || !block->isIntersectedBy(world, cell, probe)) continue;
            Sound& sound = block->getFallingSound();
            if (sound.isNone()) continue;
            fixed cx0(cell.x), cy0(cell.y);
            fixed ox = std::min(box.maxX, cx0 + fixed(1)) - std::max(box.minX, cx0);
            fixed oy = std::min(box.maxY, cy0 + fixed(1)) - std::max(box.minY, cy0);
            // The part of the underside resting over this cell: a box from x 0.7 to 1.3 lying
            // within one row gives 0.5 to each of its two cells. A box without a footprint gets 0
            // instead of a division by zero.
            float share = footprint > 0 ? toFloat(ox) * toFloat(oy) / footprint : 0.0f;
            // A fall of 0.3 per step with share 0.5 and volume 1 gives (0.3 + 0.7) * 0.5 * 0.7161,
            // about 0.36.
            float gain = (std::fabs(dz) + 0.7f) * share * (volume * 0.7161f);
            sound.play(soundAt, glm::vec3(0), 1.0f, gain);
        }
}
