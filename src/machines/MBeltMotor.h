#pragma once
// Drives the belt leaving it through its facing (meta bits 0-1), with the
// belts fed through belt machines at that belt's end, paid from a wire
// below. Meta bits 2-3 show the belt's frame, bit 4 that it paid for a belt
// in the last step. Stacks that belts bring in go onto its output belt.
#include "machines/IBeltMachine.h"
#include "machines/IElectricMachine.h"
#include "machines/Machine.h"

class MBeltMotor : public Machine, public IElectricMachine, public IBeltMachine {
public:
    MBeltMotor(LocalWorld& world, const Position& position);
    ~MBeltMotor() override;

    void update() override;
    // The lists of the motor's last walk.
    void prefetchHeld() const override;
    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    bool canConnectElectricWire(Side side) override;
    uint8_t getElectricWireSides() override;
    // From behind the stack lands at the output belt's start, from the front
    // at its step 7, from a side at step 2.
    void onItemStackEntering(Side side, ItemStack& stack) override;
};
