#pragma once
// The right-hand part of the steam generator's panel: its title, and the
// tabs of the generator (water and fuel into the boiler, energy out into a
// battery), the fuels and its help.
class SteamGeneratorController;
class Widget;

class SteamGeneratorPanel {
public:
    static Widget* build(SteamGeneratorController& controller);
    static Widget* makeGeneratorPage(SteamGeneratorController& controller);
};
