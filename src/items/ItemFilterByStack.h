#pragma once
// Wants the stacks that some listed stack can merge from; a listed empty
// stack therefore wants everything.
#include <vector>

#include "items/ItemFilter.h"
#include "items/ItemStack.h"

class ItemFilterByStack : public ItemFilter {
public:
    explicit ItemFilterByStack(std::vector<ItemStack> stacks);
    bool matches(const ItemStack& stack) const override;

private:
    std::vector<ItemStack> stacks;
};
