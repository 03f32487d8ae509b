#pragma once
// The compost bin's panel beside the player's inventory: the food supply
// slot over the decomposing cells over the compost drain slot.
class CompostBinController;
class Widget;

class CompostBinPanel {
public:
    // The inventory screen with the bin's panel on the right.
    static Widget* build(CompostBinController& controller);
    static Widget* getRightPanel(CompostBinController& controller);
};
