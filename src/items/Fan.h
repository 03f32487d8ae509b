#pragma once
// A nuclear reactor component that pulls its cell towards room temperature
// (300 K) by the fraction `airflow` of the difference each step.
#include <string>

#include "items/BasicItem.h"
#include "items/INuclearReactorComponent.h"

class INuclearReactorAccess;

class Fan : public BasicItem, public INuclearReactorComponent {
public:
    Fan(std::string name, std::string displayName, std::string icon, float airflow);

    void describeInNuclearReactor(const ItemStack& stack, std::ostream& text) const override;
    bool updateNuclearReactor(ItemStack& stack, MNuclearReactor& reactor, glm::ivec2 cell) const override;
    float getHeatConductivity(const ItemStack& stack) const override;
    void updateIn(INuclearReactorAccess& reactor, glm::ivec2 cell) const;

private:
    float airflow;
};
