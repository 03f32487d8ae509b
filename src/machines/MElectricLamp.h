#pragma once
// A lamp lit for 20 steps by each unit of energy it draws from a wire on any
// side; meta bit 3 shows it lit.
//
// State: the steps of light left (i32, 0 to 20; fewer than 4 bytes leave it
// as it is, a value outside that range is logged and the lamp starts dark).
#include <cstdint>

#include "machines/IElectricMachine.h"
#include "machines/Machine.h"

class MElectricLamp : public Machine, public IElectricMachine {
public:
    static constexpr int32_t stepsPerUnit = 20;

    MElectricLamp(LocalWorld& world, const Position& position);
    ~MElectricLamp() override;

    void update() override;
    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    bool canConnectElectricWire(Side side) override;
    uint8_t getElectricWireSides() override;

    int32_t getLitSteps() const { return litSteps; }

private:
    // Steps of light left.
    int32_t litSteps = 0;
};
