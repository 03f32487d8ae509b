#pragma once
// Enriches uranium in its centrifuges.
#include "machines/IBeltMachine.h"
#include "machines/IElectricMachine.h"
#include "machines/IFluidMachine.h"
#include "machines/Machine.h"

class MUraniumRefinery : public Machine, public IElectricMachine, public IBeltMachine, public IFluidMachine {
public:
    MUraniumRefinery(LocalWorld& world, const Position& position);
    ~MUraniumRefinery() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    bool canConnectElectricWire(Side side) override;
    bool canConnectFluidPipe(Side side) override;

private:
    // Steps spent on the current dust item.
    int32_t progress = 0;
};
