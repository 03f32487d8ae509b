#pragma once
// The one item kind of every block ("main:block"): a stack's state names the
// block it stands for.
#include "items/Item.h"

class Block;

struct BlockItemState {
    Block* block = nullptr;
};

class BlockItem : public Item {
public:
    using Item::Item;

    // The block a stack of this kind stands for; null without a state.
    static Block* getBlockInStack(const ItemStack& stack);

    void copyState(ItemStack& dst, const ItemStack& src) override;
    void destroyState(void* state) override;
};
