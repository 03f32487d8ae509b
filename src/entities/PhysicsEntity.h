#pragma once
// An entity with velocity, friction, gravity and collision against the
// blocks' collision boxes. Positions are 32.32 fixed point in blocks,
// velocities blocks per 16 ms step, so that every machine computes the same
// path.
#include <optional>
#include <vector>
#include <glm/vec3.hpp>

#include "core/BoundingBox.h"
#include "core/fixed.h"
#include "entities/Entity.h"

using fixed3 = glm::vec<3, fixed>;

// The distinct block kinds an entity's box meets, in the order first met;
// a handful, kept in place unless there are many.
class BlockKindSet {
public:
    void insert(Block* block) {
        if (contains(block)) return;
        if (count < inlineCapacity) inlineKinds[count] = block;
        else more.push_back(block);
        ++count;
    }
    bool contains(Block* block) const {
        for (size_t i = 0; i < count; ++i)
            if (at(i) == block) return true;
        return false;
    }
    size_t size() const { return count; }
    Block* at(size_t i) const { return i < inlineCapacity ? inlineKinds[i] : more[i - inlineCapacity]; }

private:
    static constexpr size_t inlineCapacity = 8;
    Block* inlineKinds[inlineCapacity] = {};
    std::vector<Block*> more;
    size_t count = 0;
};

class PhysicsEntity : public Entity {
public:
    // Raw lengths of the step: the walking-over probe, the on-ground probe.
    static constexpr long long walkingProbeRaw = 429496729;
    static constexpr long long groundProbeRaw = 429496736;
    // Length of one sliding move, blocks.
    static constexpr float slideStep = 0.03f;

    PhysicsEntity(World& world, std::string typeName, uint64_t id, fixed3 position, fixed3 velocity);

    // Friction, walking over blocks, carrying, moving or sliding, and the
    // block kinds entered and left.
    void update() override;
    // Whether the box at the position is free; no value when a block it
    // needs is not known.
    virtual std::optional<bool> canGoTo(const fixed3& position);
    // Whether every block of the cells canGoTo tests at the position is known.
    bool knowsBlocksAt(const fixed3& position);
    virtual BoundingBox<fixed> getBoundingBox(const fixed3& position) const = 0;
    // A blocked move; true when the entity resolved it itself.
    virtual bool onCollision();
    virtual void onEnteringUnloadedChunk();
    virtual glm::vec3 getFrictionCoefficients() const = 0;
    // Any of the block's collision boxes at the cell overlaps the box here.
    bool wouldCollideWith(Block& block, const BlockPosition& position) override;

    std::optional<bool> isIntersectingBlock(const BoundingBox<fixed>& box, const BlockPosition& cell);
    // The kinds at the box's sample points, one block apart from its corner.
    void getIntersectedBlocks(BlockKindSet& out);
    void checkWalkingOver(const fixed3& point, const BoundingBox<fixed>& box);
    void handleWalkingOver();
    void playFallingSound(const fixed3& displacement);
    // Friction of the block the entity is in, then gravity.
    void updateVelocity();

    const fixed3& getPosition() const { return position; }
    void setPosition(const fixed3& p) { position = p; }
    const fixed3& getVelocity() const { return velocity; }
    void setVelocity(const fixed3& v) { velocity = v; }
    const fixed3& getCarrierVelocity() const { return carrierVelocity; }
    // Belts set it while the entity walks over them.
    void setCarrierVelocity(const fixed3& v) { carrierVelocity = v; }
    bool isOnGround() const { return onGround; }
    void setOnGround(bool value) { onGround = value; }

    // The cell holding a point: each coordinate floored.
    static BlockPosition cellOf(const fixed3& point);

protected:
    // The block at a cell, from the step's cell cache while it is active.
    Block* blockAt(const BlockPosition& cell);

    fixed3 position;
    fixed3 velocity;
    fixed3 carrierVelocity;
    bool onGround = false;

private:
    // The blocks of the cells one update's moves can reach, each looked up
    // once: a sliding move tests the same few cells many times, and nothing
    // changes blocks while the entity moves. The world reads those of held
    // chunks all at once; the rest are asked for as they are needed. Cells
    // outside the region, or a region too large to keep, go to the world.
    struct CellCache {
        static constexpr int capacity = 64;
        BlockPosition origin{0, 0, 0};
        int size[3] = {0, 0, 0};
        bool active = false;
        uint64_t known = 0;
        Block* blocks[capacity];

        void cover(World& world, const BlockPosition& low, const BlockPosition& high);
        // Reads the region again.
        void refresh(World& world);
    };
    CellCache cells;
};
