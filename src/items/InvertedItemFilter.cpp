/*
 * Negates the answer of a filter it owns, which must not be null because matches dereferences it
 * unchecked.
 */
#include "items/InvertedItemFilter.h"

#include <utility>

InvertedItemFilter::InvertedItemFilter(std::unique_ptr<ItemFilter> inner) : inner(std::move(inner)) {}

bool InvertedItemFilter::matches(const ItemStack& stack) const {
    return !inner->matches(stack);
}
