#pragma once
// A machine that the electric component joins to the wiring.
#include "core/Side.h"

class IElectricMachine {
public:
    virtual ~IElectricMachine() = default;
    virtual bool canConnectElectricWire(Side side) = 0;
    // Whether the network may take energy out through the side.
    virtual bool canDrainEnergyFromSide(Side) { return false; }
    // Energy was taken from the machine's store.
    virtual void onEnergyDrained(int) {}
};
