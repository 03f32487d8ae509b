/*
 * Implements the tree nodes: each level splits a node into 16 children per axis, down to level 0,
 * whose nodes hold the chunks. A parent owns its children through its slots, and a child refers
 * back without owning. Walking down creates nodes, retaining and releasing counts the users of a
 * chunk, and purging removes childless nodes upwards. Coordinates are handled as unsigned bits, so
 * negative positions and wrapping need no special cases.
 */
#include "World/WorldGridNode.h"

#include "World/Chunk.h"
#include "World/World.h"
#include "core/Log.h"

namespace {

unsigned levelBelow(const std::shared_ptr<WorldGridNode>& parent) {
    if (!parent) return WorldGridNode::rootLevel;
    if (parent->getLevel() == 0) crash("Attempted to create a child for a level 0 WorldGridNode.");
    return parent->getLevel() - 1;
}

// Rounds down to a multiple of 2^bits, also below zero: with 4 bits, 37 becomes 32 and -1 becomes
// -16.
cint<int> clearLow(cint<int> value, unsigned bits) {
    return static_cast<int>(static_cast<uint32_t>(static_cast<int>(value)) & (~uint32_t(0) << bits));
}

} // namespace

WorldGridNode::WorldGridNode(std::shared_ptr<WorldGridNode> parent, Position base, unsigned parentIndex)
    : parent(parent), base(base), level(levelBelow(parent)), parentIndex(parentIndex) {
    // Level 0 nodes keep no slots, so getChild returns null for any index there.
    if (level != 0) children.resize(childSlots);
    // The root gets no box: it spans the whole coordinate range, whose side does not fit in 32
    // bits. Other sides are 16 times larger per level: 16 at level 0, 256 at level 1.
    if (!isRoot()) {
        cint<int> side = static_cast<int>(uint32_t(1) << (4 * level + 4));
        box = BoundingBox<cint<int>>(base.x, base.y, base.z, base.x + side, base.y + side, base.z + side);
    }
}

WorldGridNode::~WorldGridNode() = default;

// Level 0 at (16, -32, 0) gives "wgrid/lvl0/x16/y-32/z0". The registry recognises component
// entries by the "wgrid/" prefix, so the two must change together.
std::string WorldGridNode::makeBaseDir(unsigned level, const Position& base) {
    // Chunks ask for theirs as they load and save: no stream formatting.
    return "wgrid/lvl" + std::to_string(level) + "/x" + std::to_string(static_cast<int>(base.x)) + "/y" +
           std::to_string(static_cast<int>(base.y)) + "/z" + std::to_string(static_cast<int>(base.z));
}

bool WorldGridNode::containsPos(const Position& position) const {
    if (isRoot()) return true;
    uint32_t mask = getLevelBaseMask(level);
    auto same = [mask](cint<int> a, cint<int> b) {
        return (static_cast<uint32_t>(static_cast<int>(a)) & mask) == static_cast<uint32_t>(static_cast<int>(b));
    };
    // Bases already have their low bits cleared, so only the position needs masking.
    return same(position.x, base.x) && same(position.y, base.y) && same(position.z, base.z);
}

uint16_t WorldGridNode::getChildIndex(const Position& position) const {
    return static_cast<uint16_t>(extractIndex(level, position.x, 0) | extractIndex(level, position.y, 4) |
                                 extractIndex(level, position.z, 8));
}

std::shared_ptr<WorldGridNode> WorldGridNode::walkDown(World& world, const Position& position, bool create) {
    if (level == 0) crash("walkDown() called on a level 0 node!");
    uint16_t index = getChildIndex(position);
    std::shared_ptr<WorldGridNode>& slot = children[index];
    if (slot || !create) return slot;
    unsigned bits = 4 * level;
    Position childBase(clearLow(position.x, bits), clearLow(position.y, bits), clearLow(position.z, bits));
    // The child takes its slot before the world hears of it, so a nested walk to the same position
    // finds it instead of creating another.
    slot = std::make_shared<WorldGridNode>(shared_from_this(), childBase, index);
    std::shared_ptr<WorldGridNode> child = slot;
    world.onWorldGridNodeCreated(child);
    ++childCount;
    return child;
}

std::shared_ptr<WorldGridNode> WorldGridNode::getChild(unsigned index) const {
    return index < children.size() ? children[index] : nullptr;
}

void WorldGridNode::retainChunk(World& world) {
    if (!chunk) {
        // The load begins only when the chunk is made; later calls just raise the count.
        chunk = std::make_shared<Chunk>(shared_from_this(), base);
        world.beginChunkLoad(chunk);
    }
    ++chunk->handleCount;
}

void WorldGridNode::unretainChunk(World& world) {
    if (!chunk) return;
    // Only the step from 1 to 0 queues the chunk; going from 2 to 1 leaves it alone.
    if (chunk->handleCount-- == 1) world.enqueueForPurge(chunk);
}

void WorldGridNode::updateChunkCountsWithinBox(World& world, const BoundingBox<cint<int>>& within, int delta,
                                               const std::function<void(Chunk&)>& onChunk) {
    if (level == 0) {
        if (delta == 1)
            retainChunk(world);
        else if (delta == -1)
            unretainChunk(world);
        else
            crash("Invalid delta passed to updateChunkCountsWithinBox()");
        // A release may reach a node that never had a chunk, and then there is nothing to report.
        if (chunk) onChunk(*chunk);
        return;
    }

    BoundingBox<cint<int>> part = within;
    // Clips the request to this node, taking the later minimum and the earlier maximum on each
    // axis. The root has no box to clip with.
    if (!isRoot()) {
        part.minX = cint<int>::rightmost(box.minX, within.minX);
        part.minY = cint<int>::rightmost(box.minY, within.minY);
        part.minZ = cint<int>::rightmost(box.minZ, within.minZ);
        part.maxX = cint<int>::leftmost(box.maxX, within.maxX);
        part.maxY = cint<int>::leftmost(box.maxY, within.maxY);
        part.maxZ = cint<int>::leftmost(box.maxZ, within.maxZ);
    }
    if (part.maxX <= part.minX || part.maxY <= part.minY || part.maxZ <= part.minZ || part.getVolume() == 0) return;

    // Whole children: minima down and maxima up to the child side. The steps
    // wrap like the coordinates, so the loops end on equality.
    unsigned bits = 4 * level;
    uint32_t side = uint32_t(1) << bits;
    auto down = [bits](cint<int> v) { return clearLow(v, bits); };
    // Rounds up, leaving exact multiples as they are. At level 1 a range from 10 to 40 becomes 0
    // to 48, which visits the children at 0, 16 and 32.
    auto up = [bits, side](cint<int> v) { return clearLow(v + static_cast<int>(side - 1), bits); };
    cint<int> x0 = down(part.minX), x1 = up(part.maxX);
    cint<int> y0 = down(part.minY), y1 = up(part.maxY);
    cint<int> z0 = down(part.minZ), z1 = up(part.maxZ);
    int step = static_cast<int>(side);
    // Each child gets the unclipped box and clips it against its own. Missing children are created
    // even for a release.
    for (cint<int> z = z0; z != z1; z += step)
        for (cint<int> y = y0; y != y1; y += step)
            for (cint<int> x = x0; x != x1; x += step)
                walkDown(world, Position(x, y, z), true)->updateChunkCountsWithinBox(world, within, delta, onChunk);
}

// A node is ready once neither it nor any ancestor is loading. The positive answer is stored, so
// later calls skip the climb; a negative one is worked out again each time.
bool WorldGridNode::isReady() {
    if (ready.load(std::memory_order_acquire)) return true;
    if (loading.load(std::memory_order_acquire)) return false;
    std::shared_ptr<WorldGridNode> above = parent.lock();
    if (above && !above->isReady()) return false;
    ready.store(true, std::memory_order_release);
    return true;
}

void WorldGridNode::purge() {
    // A node with children stays, which also ends the climb at the first ancestor still in use.
    // The root stays too, having no parent to remove it from.
    if (childCount != 0) return;
    std::shared_ptr<WorldGridNode> above = parent.lock();
    if (!above) return;
    // Emptying the slot may end this node: nothing of it is used afterwards.
    above->children[parentIndex].reset();
    --above->childCount;
    // The local pointer keeps the parent alive here, even if this node has just ended.
    above->purge();
}
