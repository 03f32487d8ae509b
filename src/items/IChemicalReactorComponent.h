#pragma once
// Items that act inside the chemical reactor's chamber.
#include <iosfwd>

class ItemStack;
class MChemicalReactor;

class IChemicalReactorComponent {
public:
    virtual ~IChemicalReactorComponent() = default;
    virtual void describeInChemicalReactor(const ItemStack& stack, std::ostream& text) const = 0;
    virtual void updateChemicalReactor(ItemStack& stack, MChemicalReactor& reactor) const = 0;
};
