/*
 * Accepts a stack without looking at it, empty ones included.
 */
#include "items/CompleteItemFilter.h"

bool CompleteItemFilter::matches(const ItemStack&) const {
    return true;
}
