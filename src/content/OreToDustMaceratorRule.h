#pragma once
// Ore blocks ("...Ore", "...OreX") give two dusts of their metal, when the
// game has that dust.
#include "content/MaceratorRule.h"

class OreToDustMaceratorRule : public MaceratorRule {
public:
    ItemStack getMaceratorOutput(const ItemStack& stack) const override;
};
