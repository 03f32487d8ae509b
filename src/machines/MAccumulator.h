#pragma once
// Stores energy and hands it to the wires and to batteries.
#include "machines/IElectricMachine.h"
#include "machines/Machine.h"

class MAccumulator : public Machine, public IElectricMachine {
public:
    MAccumulator(LocalWorld& world, const Position& position);
    ~MAccumulator() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    bool canConnectElectricWire(Side side) override;
};
