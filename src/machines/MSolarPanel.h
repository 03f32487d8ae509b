#pragma once
// Makes energy from sunlight.
#include "machines/IElectricMachine.h"
#include "machines/Machine.h"

class MSolarPanel : public Machine, public IElectricMachine {
public:
    MSolarPanel(LocalWorld& world, const Position& position);
    ~MSolarPanel() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    bool canConnectElectricWire(Side side) override;
};
