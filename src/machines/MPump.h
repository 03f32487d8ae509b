#pragma once
// Pumps fluid from the world into its pipe.
#include "machines/IElectricMachine.h"
#include "machines/IFluidMachine.h"
#include "machines/Machine.h"

class MPump : public Machine, public IElectricMachine, public IFluidMachine {
public:
    MPump(LocalWorld& world, const Position& position);
    ~MPump() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    bool canConnectElectricWire(Side side) override;
    bool canConnectFluidPipe(Side side) override;
};
