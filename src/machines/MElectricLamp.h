#pragma once
// Lights while powered.
#include "machines/IElectricMachine.h"
#include "machines/Machine.h"

class MElectricLamp : public Machine, public IElectricMachine {
public:
    MElectricLamp(LocalWorld& world, const Position& position);
    ~MElectricLamp() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    bool canConnectElectricWire(Side side) override;

private:
    // Steps of light left.
    int32_t litSteps = 0;
};
