/*
 * Swaps the ore ending of a block's name for "Dust" and looks that item up: "main:goldOre" becomes
 * "main:goldDust".
 */
#include "content/OreToDustMaceratorRule.h"

#include "blocks/Block.h"
#include "items/ItemRegistry.h"

ItemStack OreToDustMaceratorRule::getMaceratorOutput(const ItemStack& stack) const {
    Block* block = stack.getBlock();
    if (!block)
        return ItemStack();
    std::string name = block->getName();
    if (block->isSuffixed("Ore"))
        name.resize(name.size() - 3);
    else if (block->isSuffixed("OreX"))
        name.resize(name.size() - 4);
    else
        return ItemStack();
    Item* dust = itemRegistry.getItemByName(name + "Dust");
    // Without such a dust the empty stack lets the registry try its later rules.
    return dust ? ItemStack(dust, 2) : ItemStack();
}
