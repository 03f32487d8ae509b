#pragma once
// Holds one fluid up to its tier's capacity.
#include "machines/IFluidMachine.h"
#include "machines/Machine.h"

class MBarrel : public Machine, public IFluidMachine {
public:
    MBarrel(LocalWorld& world, const Position& position);
    ~MBarrel() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    bool canConnectFluidPipe(Side side) override;
};
