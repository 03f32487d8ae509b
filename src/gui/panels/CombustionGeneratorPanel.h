#pragma once
// The combustion generator's right panel: its title and on/off switch over
// a tab list of the generator page (petrol slot and tank, the energy buffer
// and battery slot) and the help page.
class CombustionGeneratorController;
class Page;
class Widget;

class CombustionGeneratorPanel {
public:
    static Widget* build(CombustionGeneratorController& controller);
    // The pages after the generator page (the help page); null while there is none to give.
    static Page* helpPage();
};
