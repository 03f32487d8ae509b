/*
 * Finds an ingot's dust by swapping the name's ending and looking the new name up.
 */
#include "content/IngotToDustMaceratorRule.h"

#include "items/ItemRegistry.h"

ItemStack IngotToDustMaceratorRule::getMaceratorOutput(const ItemStack& stack) const {
    if (stack.isEmpty())
        return ItemStack();
    const std::string& name = stack.getItem()->getName();
    // Shorter names would make the subtraction wrap. "main:ironIngot" has 14 characters, of which
    // the first 9, "main:iron", are kept.
    if (name.size() < 5 || name.compare(name.size() - 5, 5, "Ingot") != 0)
        return ItemStack();
    Item* dust = itemRegistry.getItemByName(name.substr(0, name.size() - 5) + "Dust");
    return dust ? ItemStack(dust, 1) : ItemStack();
}
