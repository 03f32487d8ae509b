#pragma once
// A machine that the electric component joins to the wiring.
#include <cstdint>

#include "core/Side.h"

class IElectricMachine {
public:
    virtual ~IElectricMachine() = default;
    virtual bool canConnectElectricWire(Side side) = 0;
    // The same for every side at once, as a side mask: the electric
    // component asks every step, and a kind answers in one call.
    virtual uint8_t getElectricWireSides() {
        uint8_t sides = 0;
        for (Side side : Side::all)
            if (canConnectElectricWire(side)) sides = static_cast<uint8_t>(sides | side.mask());
        return sides;
    }
    static constexpr uint8_t allSides = 0x3F;
    // Whether the network may take energy out through the side.
    virtual bool canDrainEnergyFromSide(Side) { return false; }
    // Energy was taken from the machine's store.
    virtual void onEnergyDrained(int) {}
};
