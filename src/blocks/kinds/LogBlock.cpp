/*
 * Gives logs their drops and fells whole trees. A harvest of a natural log starts a recursive walk
 * that gathers drops and positions in one shared record, and the world's blocks are cleared only
 * after that walk has met no unloaded chunk. Logs without the natural bit, such as those in a
 * building, are neither felled nor crossed.
 */
#include "blocks/kinds/LogBlock.h"

#include "World/LocalWorld.h"
#include "blocks/BlockRegistry.h"
#include "blocks/kinds/Leaves.h"

#include <algorithm>
#include "core/Sound.h"
#include "items/ItemStack.h"

namespace {

std::array<std::string, 6> logFaces(const std::string& texture) {
    std::string side = texture + "LogSide", end = texture + "LogTopBottom";
    return {side, side, side, side, end, end};
}

struct Felling {
    LocalWorld& world;
    std::vector<ItemStack>& stacks;
    std::vector<Block::Position> visited;
    std::vector<Block::Position> fruit;
    bool complete = true;

    // False only when a needed chunk is not loaded.
    bool walk(Block::Position p) {
        Block* block = world.getBlockAt(p);
        if (!block) return false;
        bool leaves = Leaves::isLeaves(*block);
        if (!leaves && !block->isSuffixed("Log")) return true;
        // A missing meta counts as 0, so the log is treated as not natural and the walk stops
        // there without failing.
        if (!leaves && !(world.getBlockMeta(p).value_or(0) & LogBlock::naturalBit)) return true;
        if (!visit(*block, p, leaves)) return true;
        // There is no step downwards: harvesting the third log of a trunk leaves the two below it
        // standing.
        for (Side side : {Side::West, Side::East, Side::South, Side::North, Side::Top})
            if (!walk(p + side.out())) return false;
        return true;
    }

    bool visit(Block& block, Block::Position p, bool leaves) {
        // Neighbours lead back to each other, so this test ends the recursion and keeps a cell
        // from dropping twice.
        if (std::find(visited.begin(), visited.end(), p) != visited.end()) return false;
        block.getHarvestedStacks(world, p, stacks);
        if (leaves) {
            Block::Position under = p + Side::Bottom.out();
            Block* below = world.getBlockAt(under);
            // The walk goes on after this, but the cleared flag makes the caller refuse the
            // felling.
            if (!below) {
                complete = false;
                return false;
            }
            if (below->isSuffixed("Fruit")) {
                below->getHarvestedStacks(world, under, stacks);
                fruit.push_back(under);
            }
        }
        visited.push_back(p);
        return true;
    }
};

} // namespace

LogBlock::LogBlock(std::string name, std::string displayName, const std::string& texture, std::string saplingName)
    : BasicBlock(std::move(name), std::move(displayName), 200, logFaces(texture), fullBox, texture + "LogSide"),
      saplingName(std::move(saplingName)) {
    // Names starting with "cactus" share the log's faces and drops but keep the sounds they had.
    if (!isPrefixed("cactus")) {
        withWoodSounds();
        withBreakingSound(Sound::logBreak);
    }
}

void LogBlock::getHarvestedStacks(LocalWorld& world, Position position, std::vector<ItemStack>& out) {
    Block::getHarvestedStacks(world, position, out);
    if (saplingName.empty()) return;
    if (!(world.getBlockMeta(position).value_or(0) & naturalBit)) return;
    if (world.probably(10)) out.push_back(blockRegistry.getBlockByName(saplingName).toItemStack(1));
}

bool LogBlock::tryHarvestAt(LocalWorld& world, Position position, std::vector<ItemStack>& out) {
    if (!(world.getBlockMeta(position).value_or(0) & naturalBit)) return false;
    Felling felling{world, out, {}, {}};
    if (!felling.walk(position) || !felling.complete) return false;
    for (const Position& p : felling.fruit) world.setBlockAt(p, 0, 0, true);
    for (const Position& p : felling.visited) world.setBlockAt(p, 0, 0, true);
    return true;
}
