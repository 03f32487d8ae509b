#pragma once
// The right-hand part of the stone and iron pots' panel: the title of the
// pot shown, and the tabs of the pot (its slots over the heat picture, the
// progress and the flame), the fuels and the smelting recipes.
class PotController;
class Widget;

class PotPanel {
public:
    static Widget* build(PotController& controller);
    static Widget* makePotTab(PotController& controller);
};
