/*
 * Finds the worn stack a gadget belongs to, returned by reference, with one shared empty stack as
 * the fallback.
 */
#include "controllers/GadgetController.h"

#include "entities/Player.h"
#include "items/ItemStack.h"

const ItemStack& GadgetController::getBoundStack() const {
    static const ItemStack none;
    ItemStore& equipment = getPlayer().equipment();
    if (!boundSlot || !equipment.hasSlot(static_cast<int>(*boundSlot))) return none;
    return *(equipment.cbegin() + static_cast<std::ptrdiff_t>(*boundSlot));
}
