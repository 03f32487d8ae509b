#pragma once
// Makes energy when a player turns its crank.
#include "machines/IElectricMachine.h"
#include "machines/Machine.h"

class MDynamo : public Machine, public IElectricMachine {
public:
    MDynamo(LocalWorld& world, const Position& position);
    ~MDynamo() override;

    // A turn of the crank.
    void recharge();

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    bool canConnectElectricWire(Side side) override;
};
