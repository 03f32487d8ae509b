#pragma once
// Breaks the block in front of it and sends the harvest down its belt.
#include <list>

#include "items/ItemStack.h"
#include "machines/IBeltMachine.h"
#include "machines/IElectricMachine.h"
#include "machines/Machine.h"

class MBlockBreaker : public Machine, public IElectricMachine, public IBeltMachine {
public:
    MBlockBreaker(LocalWorld& world, const Position& position);
    ~MBlockBreaker() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    bool canConnectElectricWire(Side side) override;

private:
    // Yield waiting for the output belt, in the order it came.
    std::list<ItemStack> pendingStacks;
};
