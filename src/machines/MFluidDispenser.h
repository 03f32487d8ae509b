#pragma once
// Pours fluid from its pipe into the world.
#include "machines/IFluidMachine.h"
#include "machines/Machine.h"

class MFluidDispenser : public Machine, public IFluidMachine {
public:
    MFluidDispenser(LocalWorld& world, const Position& position);
    ~MFluidDispenser() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    bool canConnectFluidPipe(Side side) override;
};
