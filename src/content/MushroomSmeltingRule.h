/*
 * A smelting rule without state: both answers depend only on the stack passed in.
 */
#pragma once
// Mushroom blocks cook into "main:cookedMushroom".
#include "content/SmeltingRule.h"

class MushroomSmeltingRule : public SmeltingRule {
public:
    bool canSmelt(const ItemStack& stack) const override;
    ItemStack getSmeltingResult(const ItemStack& stack) const override;
};
