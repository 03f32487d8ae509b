#pragma once
// Sends a data pulse at a set period.
#include <array>

#include "machines/IDataMachine.h"
#include "machines/IElectricMachine.h"
#include "machines/Machine.h"

class MQuartzClock : public Machine, public IElectricMachine, public IDataMachine {
public:
    MQuartzClock(LocalWorld& world, const Position& position);
    ~MQuartzClock() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    bool canConnectElectricWire(Side side) override;
    Side getDataInputSide() override;

    // Channel k is lit for the first half of every 2 * periods[k] steps; 0 keeps it dark.
    // The clock panel edits them.
    std::array<uint64_t, 4> periods{};
};
