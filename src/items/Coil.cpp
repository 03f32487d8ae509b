/*
 * Turns energy drained from the reactor into heat, in proportion to the coils in the stack.
 */
#include "items/Coil.h"

#include <ostream>

#include "items/IChemicalReactorAccess.h"
#include "items/ItemStack.h"
#include "machines/MChemicalReactor.h"

Coil::Coil(std::string name) : BasicItem(std::move(name), "Coil", "coil") {}

void Coil::describeInChemicalReactor(const ItemStack&, std::ostream& text) const {
    text << "Heats up the reactor.\n"
         << "A battery must be in the reactor.\n"
         << "Drains 1 J/t per coil.\n";
}

void Coil::updateChemicalReactor(ItemStack& stack, MChemicalReactor& reactor) const {
    if (auto* access = dynamic_cast<IChemicalReactorAccess*>(&reactor))
        updateIn(stack, *access);
}

void Coil::updateIn(const ItemStack& stack, IChemicalReactorAccess& reactor) const {
    int drained = reactor.drainEnergy(stack.getStackSize());
    // Heat follows the joules received, not those asked for: 5 coils that get 3 J add 60 K, and
    // with nothing drained the change is 0.
    reactor.heatUp(drained * 20);
}
