#pragma once
// The grinding bowl's panel beside the player's inventory: the input and
// output slots with the progress between them and the "Grind" button, the
// browser of what the bowl grinds, and its help.
class GrindingBowlController;
class Widget;

class GrindingBowlPanel {
public:
    // The inventory screen with the bowl's panel on the right.
    static Widget* build(GrindingBowlController& controller);
    static Widget* getRightPanel(GrindingBowlController& controller);
};
