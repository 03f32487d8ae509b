#pragma once
// Ingots grind back to one dust of their metal, when the game has that dust.
#include "content/MaceratorRule.h"

class IngotToDustMaceratorRule : public MaceratorRule {
public:
    ItemStack getMaceratorOutput(const ItemStack& stack) const override;
};
