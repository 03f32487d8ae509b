#pragma once
// Places the block of each block item its belts bring into the cell through
// its placing face (the whole meta), for 10 energy a block from a wire
// below. Achievements its placing earns go to the player who placed it.
#include "items/IWorldActor.h"
#include "machines/IBeltMachine.h"
#include "machines/IElectricMachine.h"
#include "machines/Machine.h"

class MBlockPlacer : public Machine, public IElectricMachine, public IBeltMachine, public IWorldActor {
public:
    static constexpr int energyPerBlock = 10;

    MBlockPlacer(LocalWorld& world, const Position& position);
    ~MBlockPlacer() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    Side getPlacingSide() const;

    bool canConnectElectricWire(Side side) override;
    uint8_t getElectricWireSides() override;
    // One item of a block-item stack becomes a block in front, when the cell
    // may be replaced, the block accepts the spot and the energy is there.
    void onItemStackEntering(Side side, ItemStack& stack) override;

    Side getSideFacing2D() const override;
    bool isUsingItemDirectly() const override;
    void achieve(const std::string& milestoneId, int achievementBit) override;
};
