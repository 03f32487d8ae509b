#pragma once
// The uranium refinery's panel beside the player's inventory: the dust slot,
// the progress, the refined uranium tank and its drain slot over the energy
// store with its recharge slot; and its help.
class UraniumRefineryController;
class Widget;

class UraniumRefineryPanel {
public:
    static Widget* getRightPanel(UraniumRefineryController& controller);
    static Widget* makeMainPage(UraniumRefineryController& controller);
};
