#pragma once
// Base of the machines that turn one input item into an output with energy.
#include "machines/IBeltMachine.h"
#include "machines/IDataMachine.h"
#include "machines/IElectricMachine.h"
#include "machines/Machine.h"

class MItemProcessor : public Machine, public IElectricMachine, public IBeltMachine, public IDataMachine {
public:
    MItemProcessor(LocalWorld& world, const Position& position);
    ~MItemProcessor() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    bool canConnectElectricWire(Side side) override;
    Side getDataInputSide() override;
};
