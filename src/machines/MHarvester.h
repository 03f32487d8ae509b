#pragma once
// Harvests the crop in front of it onto its belt.
#include <list>

#include "items/ItemStack.h"
#include "machines/IBeltMachine.h"
#include "machines/IElectricMachine.h"
#include "machines/Machine.h"

class MHarvester : public Machine, public IElectricMachine, public IBeltMachine {
public:
    MHarvester(LocalWorld& world, const Position& position);
    ~MHarvester() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    bool canConnectElectricWire(Side side) override;

private:
    // Yield waiting for the output belt, in the order it came.
    std::list<ItemStack> pendingStacks;
};
