#pragma once
// Turns steam into energy.
#include "machines/IElectricMachine.h"
#include "machines/IFluidMachine.h"
#include "machines/Machine.h"

class MSteamGenerator : public Machine, public IElectricMachine, public IFluidMachine {
public:
    MSteamGenerator(LocalWorld& world, const Position& position);
    ~MSteamGenerator() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    bool canConnectElectricWire(Side side) override;
    bool canConnectFluidPipe(Side side) override;

private:
    uint32_t temperature = 0;
    // Burning steps left of the current fuel item, and what it gave.
    uint32_t fuelCurrent = 0;
    uint32_t fuelTotal = 0;
};
