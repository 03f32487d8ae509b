#include "items/BlockItem.h"

#include "items/ItemStack.h"

Block* BlockItem::getBlockInStack(const ItemStack& stack) {
    auto* state = static_cast<const BlockItemState*>(stack.getConstStatePtr());
    return state ? state->block : nullptr;
}

void BlockItem::copyState(ItemStack& dst, const ItemStack& src) {
    destroyState(const_cast<void*>(dst.getConstStatePtr()));
    auto* state = static_cast<const BlockItemState*>(src.getConstStatePtr());
    dst.setStatePtr(state ? new BlockItemState(*state) : nullptr);
}

void BlockItem::destroyState(void* state) {
    delete static_cast<BlockItemState*>(state);
}
