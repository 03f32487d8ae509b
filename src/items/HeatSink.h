/*
 * Joins the item and reactor component interfaces in one class, so the same object describes the
 * item in an inventory and answers for it in a reactor cell.
 */
#pragma once
// A nuclear reactor component that only conducts heat.
#include <string>

#include "items/BasicItem.h"
#include "items/INuclearReactorComponent.h"

class HeatSink : public BasicItem, public INuclearReactorComponent {
public:
    explicit HeatSink(std::string name);
    void describeInNuclearReactor(const ItemStack& stack, std::ostream& text) const override;
    bool updateNuclearReactor(ItemStack& stack, MNuclearReactor& reactor, glm::ivec2 cell) const override;
    float getHeatConductivity(const ItemStack& stack) const override;
};
