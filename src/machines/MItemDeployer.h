#pragma once
// Uses each stack its belt brings on the cell beside it as a player uses an
// item on a block, for 10 energy a use from a wire below, and passes what is
// left on along its output belt.
//
// Meta: bits 0-1 the output face f (stacks come in through f XOR 1), bits
// 2-3 the output belt's frame, bit 5 picks the using face across the belt
// (clear: the negative side, set: the positive side).
#include "items/IWorldActor.h"
#include "machines/IBeltMachine.h"
#include "machines/IElectricMachine.h"
#include "machines/Machine.h"

class MItemDeployer : public Machine, public IElectricMachine, public IBeltMachine, public IWorldActor {
public:
    static constexpr int energyPerUse = 10;

    MItemDeployer(LocalWorld& world, const Position& position);
    ~MItemDeployer() override;

    // Shows the output belt's frame.
    void update() override;
    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    // The face through which it uses items.
    Side getUsingSide() const;
    Side getOutputSide() const;

    bool canConnectElectricWire(Side side) override;
    uint8_t getElectricWireSides() override;
    void onItemStackEntering(Side side, ItemStack& stack) override;
    // Through the entering face: its output belt, so that a motor driving
    // the incoming belt drives the outgoing one too.
    void getBeltsBranchingFrom(Side side, std::vector<std::shared_ptr<Belt>>& belts) override;
    // The face the branching depends on.
    std::optional<uint32_t> getBranchingKey() const override;

    Side getSideFacing2D() const override;
    bool isUsingItemDirectly() const override;
    void achieve(const std::string& milestoneId, int achievementBit) override;
};
