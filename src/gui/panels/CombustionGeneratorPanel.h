#pragma once
// The combustion generator's right panel: its title and on/off switch over
// a tab list of the generator page (petrol slot and tank, the energy buffer
// and battery slot) and the help page.
class CombustionGeneratorController;
class Widget;

class CombustionGeneratorPanel {
public:
    static Widget* build(CombustionGeneratorController& controller);
};
