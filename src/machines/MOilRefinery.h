#pragma once
// Refines oil into fuels.
#include "machines/IElectricMachine.h"
#include "machines/IFluidMachine.h"
#include "machines/Machine.h"

class MOilRefinery : public Machine, public IElectricMachine, public IFluidMachine {
public:
    MOilRefinery(LocalWorld& world, const Position& position);
    ~MOilRefinery() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    bool canConnectElectricWire(Side side) override;
    bool canConnectFluidPipe(Side side) override;

private:
    bool switchedOn = false;
};
