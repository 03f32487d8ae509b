#pragma once
// Sends a data pulse at a set period.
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
};
