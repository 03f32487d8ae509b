#pragma once
// The chemical reactor's panel beside the player's inventory: the header
// with the temperature scale and the switch, the thermometer, and the tabs
// of the chamber, the reactions, the data input rules and the four data
// output conditions.
#include <cstddef>

class ChemicalReactorController;
class Material;
class Widget;

class ChemicalReactorPanel {
public:
    // The inventory screen with the reactor's panel on the right.
    static Widget* build(ChemicalReactorController& controller);
    static Widget* getRightPanel(ChemicalReactorController& controller);
    // The 36 chamber slots, six columns of six.
    static Widget* makeChamber(ChemicalReactorController& controller);
    static Widget* makeRecipes();
    static Widget* makeDataOutputs(ChemicalReactorController& controller);
    // "when" an item kind's count in the chamber compares to a value, for
    // the condition of a data channel.
    static Widget* makeConditionRow(ChemicalReactorController& controller, size_t channel, Material& icon);
};
