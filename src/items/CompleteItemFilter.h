/*
 * Declares the filter that places no condition on a stack.
 */
#pragma once
// Wants every stack.
#include "items/ItemFilter.h"

class CompleteItemFilter : public ItemFilter {
public:
    bool matches(const ItemStack& stack) const override;
};
