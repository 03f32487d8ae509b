/*
 * Breaks blocks with a tool and records the wear in the stack's state, while the limit stays in
 * the shared item kind.
 */
#include "items/BasicTool.h"

#include "World/LocalWorld.h"
#include "blocks/Block.h"

BasicTool::BasicTool(std::string name, std::string icon, uint32_t maxUses)
    : StatefulItem(std::move(name)), icon(std::move(icon)), maxUses(maxUses) {}

// The cast is needed because canManuallyDig is not a const method.
bool BasicTool::diggableByHand(const Block& block) {
    return const_cast<Block&>(block).canManuallyDig();
}

// Stopping at maxUses keeps the count within what acceptsState allows.
void BasicTool::countUse(ItemStack& stack) const {
    uint32_t& uses = state(stack).uses;
    if (uses < maxUses)
        ++uses;
}

void BasicTool::harvest(ItemStack& stack, LocalWorld& world, const glm::vec<3, cint<int>>& position) const {
    // The block must be looked at before breakBlock removes it.
    Block* block = world.getBlockAt(position);
    if (block && !diggableByHand(*block))
        countUse(stack);
    world.breakBlock(position, true);
}

void BasicTool::draw(GraphicsContext&, int, int, const ItemStack&) const {}
void BasicTool::draw3D(GraphicsContext&, WorldDisplay&, const glm::vec3&, const ItemStack&) const {}
void BasicTool::drawFlat(GraphicsContext&, WorldDisplay&, const glm::mat4&, const ItemStack&) const {}
