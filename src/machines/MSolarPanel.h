#pragma once
// Makes energy from sunlight.
#include <bitset>

#include "machines/IElectricMachine.h"
#include "machines/Machine.h"

class MSolarPanel : public Machine, public IElectricMachine {
public:
    MSolarPanel(LocalWorld& world, const Position& position);
    ~MSolarPanel() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    bool canConnectElectricWire(Side side) override;

private:
    // Energy gathered and not yet a whole unit.
    float accumulatedEnergy = 0;
    // Whether the column above has been read and is watched.
    bool skyScanned = false;
    // Bit i: the block i + 1 above the panel is not air.
    std::bitset<128> obstructed;
};
