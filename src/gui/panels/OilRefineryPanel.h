#pragma once
// The right-hand part of the oil refinery's panel: its title and switch, and
// the tab of the refining flow (the oil slot, the oil tank, the distiller, the
// petrol tank and slot) over the energy store with its recharge slot.
class OilRefineryController;
class Widget;

class OilRefineryPanel {
public:
    static Widget* build(OilRefineryController& controller);
    static Widget* makeRefineryPage(OilRefineryController& controller);
};
