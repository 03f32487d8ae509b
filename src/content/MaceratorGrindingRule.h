#pragma once
// Items with a grinding output give twice that output.
#include "content/MaceratorRule.h"

class MaceratorGrindingRule : public MaceratorRule {
public:
    ItemStack getMaceratorOutput(const ItemStack& stack) const override;
};
