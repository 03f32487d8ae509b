#pragma once
// The family of the block breaker and the harvester: a powered machine that
// takes what a block in front of it yields and sends it down its output
// belt one stack at a time, driving that belt as a belt motor does.
//
// Meta: bits 0-1 the output face f, bits 2-3 the belt's frame, bit 4 paid
// for a belt in the last step. The block worked on is the neighbour through
// f XOR 1. Energy comes from a wire below.
//
// State: the stacks waiting for the belt (u32 count, then each stack).
#include <list>

#include "items/ItemStack.h"
#include "machines/IBeltMachine.h"
#include "machines/IElectricMachine.h"
#include "machines/Machine.h"

class MBlockTaker : public Machine, public IElectricMachine, public IBeltMachine {
public:
    MBlockTaker(LocalWorld& world, const Position& position);
    ~MBlockTaker() override;

    // Produces when nothing waits, puts the first waiting stack onto the
    // belt, drives the belt and shows its frame.
    void update() override;
    // The stacks still waiting drop at the block's centre.
    void onRemovingKind() override;
    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    bool canConnectElectricWire(Side side) override;
    uint8_t getElectricWireSides() override;

    const std::list<ItemStack>& getPendingStacks() const { return pendingStacks; }
    // The block the machine works on.
    Position getTarget() const;

protected:
    // Takes the target's yield into `out` and pays for it; false, and
    // nothing spent, when there is nothing to take.
    virtual bool tryProduce(const Position& target, std::vector<ItemStack>& out) = 0;

private:
    // Yield waiting for the output belt, in the order it came.
    std::list<ItemStack> pendingStacks;
};
