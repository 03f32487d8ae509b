#pragma once
// Drives the belt leaving it.
#include "machines/IBeltMachine.h"
#include "machines/IElectricMachine.h"
#include "machines/Machine.h"

class MBeltMotor : public Machine, public IElectricMachine, public IBeltMachine {
public:
    MBeltMotor(LocalWorld& world, const Position& position);
    ~MBeltMotor() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    bool canConnectElectricWire(Side side) override;
};
