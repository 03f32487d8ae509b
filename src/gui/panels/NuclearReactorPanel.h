#pragma once
// The right-hand part of the nuclear reactor's panel: its title with the
// temperature scale and the switch, then the tabs of the chamber (the 8 × 8
// cells, the stored energy and the drain slot) and of the data inputs.
class NuclearReactorController;
class Widget;

class NuclearReactorPanel {
public:
    static Widget* build(NuclearReactorController& controller);
    // Eight columns of eight temperature slots (column c holds slots 8 c to
    // 8 c + 7), the battery gauge and, under an arrow, the drain slot.
    static Widget* makeReactorChamber(NuclearReactorController& controller);
};
