#pragma once
// Dust items ("main:ironDust") give one ingot of their metal, when the game
// has that ingot.
#include "content/SmeltingRule.h"

class DustSmeltingRule : public SmeltingRule {
public:
    bool canSmelt(const ItemStack& stack) const override;
    ItemStack getSmeltingResult(const ItemStack& stack) const override;
};
