#pragma once
// The right-hand part of the pump's panel: its title and switch, and the
// tabs of the pump (the buffered fluid, the fluid to pump, the rate and the
// manual step), its saved settings and its help.
class PumpController;
class Widget;

class PumpPanel {
public:
    static Widget* build(PumpController& controller);
    static Widget* makePumpPage(PumpController& controller);
};
