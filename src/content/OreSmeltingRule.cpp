/*
 * Derives the ingot's name from the ore block's name and looks it up, so a new metal needs no rule
 * of its own.
 */
#include "content/OreSmeltingRule.h"

#include "blocks/Block.h"
#include "items/ItemRegistry.h"

Item* OreSmeltingRule::getIngotFor(const std::string& blockName) {
    std::string base = blockName;
    // The longer ending is tested first: "main:goldOreX" loses 4 characters. Any other name loses
    // its last 3 unchecked, so canSmelt tests the suffix before calling.
    if (base.size() > 3 && base.size() >= 4 && base.compare(base.size() - 4, 4, "OreX") == 0)
        base.resize(base.size() - 4);
    else if (base.size() >= 3)
        base.resize(base.size() - 3);
    else
        return nullptr;
    return itemRegistry.getItemByName(base + "Ingot");
}

bool OreSmeltingRule::canSmelt(const ItemStack& stack) const {
    Block* block = stack.getBlock();
    if (!block || !(block->isSuffixed("Ore") || block->isSuffixed("OreX")))
        return false;
    return getIngotFor(block->getName()) != nullptr;
}

ItemStack OreSmeltingRule::getSmeltingResult(const ItemStack& stack) const {
    if (!canSmelt(stack))
        return ItemStack();
    return ItemStack(getIngotFor(stack.getBlock()->getName()), 1);
}
