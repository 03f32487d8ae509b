/*
 * Implements an axe that takes a whole tree at once. getSelectedBlocks and harvest apply the same
 * test to the block hit, and for leaves or a grown log both follow the shared depth-first walk,
 * one to list the blocks and the other to break them. Other blocks are handled singly. The walk
 * knows nothing of visited places: the function passed to it must see to it that no position is
 * entered without end.
 */
#include "items/Axe.h"

#include <array>
#include <set>

#include "World/LocalWorld.h"
#include "blocks/Block.h"
#include "core/Sound.h"

namespace axe_walk {

using Position = glm::vec<3, cint<int>>;

bool isLeaves(const Block& block) {
    return block.getName() == "main:leaves" || block.isSuffixed("Leaves");
}

// Leaves, or a log grown on a tree (meta bit 0).
bool isTreePart(const Block& block, uint8_t meta) {
    return isLeaves(block) || (block.isSuffixed("Log") && (meta & 1) != 0);
}

// There is no step down, so a walk begun halfway up a trunk never reaches the blocks below its
// start.
const std::array<Position, 5> neighbourSteps = {
    Position(-1, 0, 0), Position(1, 0, 0), Position(0, -1, 0), Position(0, 1, 0), Position(0, 0, 1),
};

enum class Visit { Failed, Passed, Entered };

// The depth-first walk both walks share: `enter` decides for a position
// whose chunk is ready whether the walk goes on from it. Iterative, so that
// a large mass of leaves cannot exhaust the call stack.
template<typename Enter>
void walk(World& world, const Position& start, Enter enter) {
    auto visit = [&](const Position& p) {
        Block* block = world.getBlockAt(p);
        std::optional<uint8_t> meta = world.getBlockMeta(p);
        // A position that cannot be read ends the whole walk, not just this branch; what was
        // entered before it stays listed or broken.
        if (!block || !meta)
            return Visit::Failed;
        if (!isTreePart(*block, *meta))
            return Visit::Passed;
        return enter(p) ? Visit::Entered : Visit::Passed;
    };
    struct Frame {
        Position position;
        // The index of the next neighbour to try, which lets the walk resume this position once
        // the branch above it is done.
        size_t next;
    };
    std::vector<Frame> pending;
    Visit first = visit(start);
    if (first != Visit::Entered)
        return;
    pending.push_back({start, 0});
    while (!pending.empty()) {
        Frame& top = pending.back();
        if (top.next == neighbourSteps.size()) {
            pending.pop_back();
            continue;
        }
        // The index moves on before the push below, which may reallocate the vector and leave top
        // dangling.
        Position neighbour = top.position + neighbourSteps[top.next++];
        Visit result = visit(neighbour);
        if (result == Visit::Failed)
            return;
        if (result == Visit::Entered)
            pending.push_back({neighbour, 0});
    }
}

} // namespace axe_walk

Axe::Axe(std::string name, std::string icon, uint32_t maxUses, float power, std::string displayName)
    : BasicTool(std::move(name), std::move(icon), maxUses), power(power), displayName(std::move(displayName)) {}

bool Axe::isEffectiveAgainst(const Block& block) const {
    return axe_walk::isLeaves(block) || block.getName() == "main:planks" || block.isSuffixed("Log") ||
           block.isSuffixed("Planks");
}

bool Axe::canDig(const ItemStack& stack, const Block& block) const {
    if (diggableByHand(block))
        return true;
    // Blocks whose name begins with planks may be dug too, but unless isEffectiveAgainst also
    // accepts them they get only power 1.
    if (!isEffectiveAgainst(block) && !block.isPrefixed("planks"))
        return false;
    return !worn(stack);
}

float Axe::getPowerAgainst(const ItemStack&, const Block& block) const {
    return isEffectiveAgainst(block) ? power : 1.0f;
}

const Sound& Axe::getDigSoundFor(const ItemStack&, const Block&) const {
    return Sound::axe;
}

std::string Axe::getDisplayName(const ItemStack&) const {
    return displayName;
}

void Axe::getSelectedBlocks(const ItemStack&, Player&, LocalWorld& world, const glm::vec<3, cint<int>>& position,
                            std::vector<glm::vec<3, cint<int>>>& out) const {
    Block* block = world.getBlockAt(position);
    std::optional<uint8_t> meta = world.getBlockMeta(position);
    // Bit 0 matters only for blocks that are not leaves: a log without it is selected alone, as it
    // is in harvest.
    if (!block || !meta || diggableByHand(*block) || !isEffectiveAgainst(*block) ||
        !(axe_walk::isLeaves(*block) || (*meta & 1) != 0)) {
        out.push_back(position);
        return;
    }
    collectTree(world, position, out);
}

void Axe::harvest(ItemStack& stack, LocalWorld& world, const glm::vec<3, cint<int>>& position) const {
    Block* block = world.getBlockAt(position);
    std::optional<uint8_t> meta = world.getBlockMeta(position);
    if (block && meta && !diggableByHand(*block)) {
        // Counted once for each harvest, however many blocks the tree has. Blocks that can be dug
        // by hand cost no use.
        countUse(stack);
        // A grown log or leaves fell the tree; anything else the axe may
        // dig (planks, their slabs and stairs) breaks alone.
        if (isEffectiveAgainst(*block) && (axe_walk::isLeaves(*block) || (*meta & 1) != 0))
            fellTree(world, position);
        else
            world.breakBlock(position, true);
        return;
    }
    world.breakBlock(position, true);
}

void Axe::collectTree(World& world, const glm::vec<3, cint<int>>& start, std::vector<glm::vec<3, cint<int>>>& out) {
    std::set<std::array<int, 3>> visited;
    axe_walk::walk(world, start, [&](const axe_walk::Position& p) {
        std::array<int, 3> key = {static_cast<int>(p.x), static_cast<int>(p.y), static_cast<int>(p.z)};
        // Nothing is changed in the world here, so without this set two neighbouring logs would
        // lead to each other forever.
        if (!visited.insert(key).second)
            return false;
        out.push_back(p);
        return true;
    });
}

void Axe::fellTree(LocalWorld& world, const glm::vec<3, cint<int>>& start) {
    axe_walk::walk(world, start, [&](const axe_walk::Position& p) {
        world.breakBlock(p, true);
        // No visited set is kept: the walk relies on a broken block no longer reading as part of a
        // tree when a neighbour leads back to it.
        return true;
    });
}
