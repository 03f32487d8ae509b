#pragma once
// Stores large amounts of energy for the wires.
#include "machines/IDataMachine.h"
#include "machines/IElectricMachine.h"
#include "machines/Machine.h"

class MSubstation : public Machine, public IElectricMachine, public IDataMachine {
public:
    MSubstation(LocalWorld& world, const Position& position);
    ~MSubstation() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    bool canConnectElectricWire(Side side) override;
    Side getDataInputSide() override;
};
