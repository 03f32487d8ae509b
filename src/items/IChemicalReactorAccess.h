#pragma once
// What chemical reactor components need of the reactor they sit in: the
// reactor machine offers it beside its own interface, and components reach
// it from the reactor they are given.
class IChemicalReactorAccess {
public:
    // Up to `amount` joules from the energy items in the chamber; the amount taken.
    virtual int drainEnergy(int amount) = 0;
    // Raises the reactor's temperature by that many kelvin.
    virtual void heatUp(int kelvin) = 0;
    // Up to `amount` joules from the network at the structure's energy
    // input; 0 without a network there.
    virtual int drainEnergyInput(int amount) = 0;

protected:
    ~IChemicalReactorAccess() = default;
};
