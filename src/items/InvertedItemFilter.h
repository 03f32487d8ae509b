#pragma once
// Wants what the inner filter refuses.
#include <memory>

#include "items/ItemFilter.h"

class InvertedItemFilter : public ItemFilter {
public:
    explicit InvertedItemFilter(std::unique_ptr<ItemFilter> inner);
    bool matches(const ItemStack& stack) const override;

private:
    std::unique_ptr<ItemFilter> inner;
};
