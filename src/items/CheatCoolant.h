#pragma once
// A nuclear reactor component that freezes its cell to 0 K each step.
#include <string>

#include "items/BasicItem.h"
#include "items/INuclearReactorComponent.h"

class INuclearReactorAccess;

class CheatCoolant : public BasicItem, public INuclearReactorComponent {
public:
    explicit CheatCoolant(std::string name);
    void describeInNuclearReactor(const ItemStack& stack, std::ostream& text) const override;
    bool updateNuclearReactor(ItemStack& stack, MNuclearReactor& reactor, glm::ivec2 cell) const override;
    float getHeatConductivity(const ItemStack& stack) const override;
    void updateIn(INuclearReactorAccess& reactor, glm::ivec2 cell) const;
};
