#include "items/BlockItem.h"

#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "items/ItemRegistry.h"

void SerialCodec<BlockItemState>::encode(std::vector<uint8_t>& out, const BlockItemState& state) {
    SerialCodec<std::string>::encode(out, BlockItem::nameOf(state.block));
}

size_t SerialCodec<BlockItemState>::decode(const uint8_t* data, size_t length, BlockItemState& state) {
    std::string name;
    size_t used = SerialCodec<std::string>::decode(data, length, name);
    if (used == 0)
        return 0;
    Block* block = BlockItem::findBlock(name);
    if (!block)
        block = BlockItem::findBlock(name + "X");
    if (!block)
        return 0;
    state.block = block;
    return used;
}

BlockItem::BlockItem(std::string name) : StatefulItem(std::move(name)) {
    setMaxStackSize(maxEncodableCount);
}

Block* BlockItem::getBlockInStack(const ItemStack& stack) const {
    return state(stack).block;
}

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

void BlockItem::draw(GraphicsContext&, int, int, const ItemStack&) const {}
void BlockItem::draw3D(GraphicsContext&, WorldDisplay&, const glm::vec3&, const ItemStack&) const {}
void BlockItem::drawFlat(GraphicsContext&, WorldDisplay&, const glm::mat4&, const ItemStack&) const {}

ItemStack BlockItem::makeStack(Block& block, int count) {
    ItemStack stack(itemRegistry.getItemByName("main:block"), count);
    if (stack.getItemAs<BlockItem>())
        stack.setStatePtr(new BlockItemState{&block});
    else
        stack = ItemStack();
    return stack;
}

Block* BlockItem::findBlock(const std::string& blockName) {
    return blockRegistry.isValidBlock(blockName) ? &blockRegistry.getBlockByName(blockName) : nullptr;
}

std::string BlockItem::nameOf(const Block* block) {
    return block ? block->getName() : std::string();
}
