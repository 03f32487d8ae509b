#pragma once
// Destroys every stack its belts bring, for 10 energy a stack from a wire
// below; without the energy the stack waits on the belt.
#include "machines/IBeltMachine.h"
#include "machines/IElectricMachine.h"
#include "machines/Machine.h"

class MIncinerator : public Machine, public IElectricMachine, public IBeltMachine {
public:
    static constexpr int energyPerStack = 10;

    MIncinerator(LocalWorld& world, const Position& position);
    ~MIncinerator() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    bool canConnectElectricWire(Side side) override;
    uint8_t getElectricWireSides() override;
    void onItemStackEntering(Side side, ItemStack& stack) override;
};
