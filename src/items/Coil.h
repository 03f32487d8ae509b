#pragma once
// A chemical reactor component that turns the chamber's stored energy into
// heat: n coils ask for n J a step and add 20 K per joule they get.
#include <string>

#include "items/BasicItem.h"
#include "items/IChemicalReactorComponent.h"

class IChemicalReactorAccess;

class Coil : public BasicItem, public IChemicalReactorComponent {
public:
    explicit Coil(std::string name);
    void describeInChemicalReactor(const ItemStack& stack, std::ostream& text) const override;
    void updateChemicalReactor(ItemStack& stack, MChemicalReactor& reactor) const override;
    void updateIn(const ItemStack& stack, IChemicalReactorAccess& reactor) const;
};
