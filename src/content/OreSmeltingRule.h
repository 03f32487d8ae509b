#pragma once
// Ore blocks ("...Ore", "...OreX") give one ingot of their metal, when the
// game has that ingot.
#include <string>

#include "content/SmeltingRule.h"

class Item;

class OreSmeltingRule : public SmeltingRule {
public:
    bool canSmelt(const ItemStack& stack) const override;
    ItemStack getSmeltingResult(const ItemStack& stack) const override;
    // The ingot named after the ore block: "main:goldOre" and "main:goldOreX"
    // give "main:goldIngot"; null when no such item is registered.
    static Item* getIngotFor(const std::string& blockName);
};
