/*
 * Derives smelting results from item names alone: the ending "Dust" becomes "Ingot", and the dust
 * smelts only if the item registry knows that name.
 */
#include "content/DustSmeltingRule.h"

#include <string>

#include "items/ItemRegistry.h"

namespace dust_smelting {

// The ingot's name for a dust's name, empty when the name is no dust's.
std::string ingotName(const ItemStack& stack) {
    if (stack.isEmpty())
        return {};
    const std::string& name = stack.getItem()->getName();
    // Something must stand before "Dust", and the length test keeps the subtraction from wrapping.
    // "main:ironDust" has 13 characters, so the comparison starts at 9.
    if (name.size() < 5 || name.compare(name.size() - 4, 4, "Dust") != 0)
        return {};
    return name.substr(0, name.size() - 4) + "Ingot";
}

} // namespace dust_smelting

bool DustSmeltingRule::canSmelt(const ItemStack& stack) const {
    std::string ingot = dust_smelting::ingotName(stack);
    return !ingot.empty() && itemRegistry.getItemByName(ingot) != nullptr;
}

ItemStack DustSmeltingRule::getSmeltingResult(const ItemStack& stack) const {
    if (!canSmelt(stack))
        return ItemStack();
    return ItemStack(dust_smelting::ingotName(stack), 1);
}
