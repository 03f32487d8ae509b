/*
 * Ties item stacks to blocks: the state is a pointer in memory and a block name when encoded, with
 * findBlock and nameOf converting between the two. The methods that describe a stack ask its block
 * and cope with a stack that has none. Using a stack runs a chain of checks, then writes the block
 * to the world, and only then takes an item and tells the actor.
 */
#include "items/BlockItem.h"

#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "World/LocalWorld.h"
#include "core/Format.h"
#include "entities/Entity.h"
#include "items/IWorldActor.h"
#include "items/ItemRegistry.h"
#include "progression/PlayerTriggerRegistry.h"

void SerialCodec<BlockItemState>::encode(std::vector<uint8_t>& out, const BlockItemState& state) {
    SerialCodec<std::string>::encode(out, BlockItem::nameOf(state.block));
}

size_t SerialCodec<BlockItemState>::decode(const uint8_t* data, size_t length, BlockItemState& state) {
    std::string name;
    size_t used = SerialCodec<std::string>::decode(data, length, name);
    if (used == 0)
        return 0;
    Block* block = BlockItem::findBlock(name);
    // The name as stored is tried first, so the "X" form is used only when the plain name is not
    // registered.
    if (!block)
        block = BlockItem::findBlock(name + "X");
    if (!block)
        return 0;
    // The state is written only on success. The returned length is that of the stored name, so
    // "foo" found as "fooX" still counts the bytes of "foo".
    state.block = block;
    return used;
}

BlockItem::BlockItem(std::string name) : StatefulItem(std::move(name)) {
    setMaxStackSize(maxEncodableCount);
}

Block* BlockItem::getBlockInStack(const ItemStack& stack) const {
    return state(stack).block;
}

// Blocks are compared by address, which works because the pointers refer to registered blocks and
// not to copies.
bool BlockItem::canMerge(const ItemStack& a, const ItemStack& b) const {
    return b.getItem() == this && getBlockInStack(a) == getBlockInStack(b);
}

std::string BlockItem::getDisplayName(const ItemStack& stack) const {
    Block* block = getBlockInStack(stack);
    return block ? block->getDisplayName() : std::string();
}

ItemStack BlockItem::getGrindingOutput(const ItemStack& stack) const {
    Block* block = getBlockInStack(stack);
    return block ? block->getGrindingOutput() : ItemStack();
}

glm::vec3 BlockItem::getGlowColor(const ItemStack& stack) const {
    Block* block = getBlockInStack(stack);
    return block ? block->getLightColor(0) : Item::getGlowColor(stack);
}

ItemStack BlockItem::shownToOthers(const ItemStack& stack) const {
    return stack;
}

void BlockItem::draw(GraphicsContext&, int, int, const ItemStack&) const {}
void BlockItem::draw3D(GraphicsContext&, WorldDisplay&, const glm::vec3&, const ItemStack&) const {}
void BlockItem::drawFlat(GraphicsContext&, WorldDisplay&, const glm::mat4&, const ItemStack&) const {}

void BlockItem::onUse(LocalWorld& world, IWorldActor& actor, ItemStack& stack, const glm::vec<3, cint<int>>& position,
                      Side face) const {
    Block* block = getBlockInStack(stack);
    if (!block) return;
    // Clicking a top face targets the cell above, and canPlace is then given the bottom side, the
    // one that touches the clicked block.
    const World::Position target = position + face.out();
    bool blocked = false;
    world.forEachEntity([&](std::shared_ptr<Entity> entity) {
        // The walk over the entities is not cut short, so the flag spares the remaining ones the
        // collision test.
        if (!blocked && entity->wouldCollideWith(*block, target)) blocked = true;
    });
    if (blocked) return;
    Block* there = world.getBlockAt(target);
    if (!there || !there->canReplaceWithPlacedBlock()) return;
    uint8_t meta = 0;
    if (!block->canPlace(world, actor, target, face.opposite(), meta)) return;
    world.playSound(block->getPlacingSound(), target, glm::vec3(0.0f));
    const std::string name = block->getName();
    // The item is taken only after the world has accepted the block, so a refused write costs
    // nothing.
    if (!world.setBlockAt(target, name, meta, true)) return;
    stack.extractOne();
    actor.onBlockPlaced(name, target);
}

void BlockItem::onMovedBy(Player& player, const ItemStack& stack) const {
    Item::onMovedBy(player, stack);
    if (Block* block = getBlockInStack(stack))
        playerTriggerRegistry.raise(player, formatString("main:BlockMoved::$+", block->getName()));
}

ItemStack BlockItem::makeStack(Block& block, int count) {
    ItemStack stack(itemRegistry.getItemByName("main:block"), count);
    // The kind is checked before the state is attached, so a BlockItemState never ends up on a
    // stack of another kind.
    if (stack.getItemAs<BlockItem>())
        stack.setStatePtr(new BlockItemState{&block});
    else
        stack = ItemStack();
    return stack;
}

Block* BlockItem::findBlock(const std::string& blockName) {
    // Asks for validity first, so that getBlockByName is called only with registered names.
    return blockRegistry.isValidBlock(blockName) ? &blockRegistry.getBlockByName(blockName) : nullptr;
}

std::string BlockItem::nameOf(const Block* block) {
    return block ? block->getName() : std::string();
}
