#pragma once
// Makes energy when a player turns its crank: each turn fills its store to
// at most 5, which the network takes through its bottom face.
#include "machines/IElectricMachine.h"
#include "machines/Machine.h"

class MDynamo : public Machine, public IElectricMachine {
public:
    static constexpr int energyPerCrank = 5;

    MDynamo(LocalWorld& world, const Position& position);
    ~MDynamo() override;

    // A turn of the crank.
    void recharge();

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    bool canConnectElectricWire(Side side) override;
    uint8_t getElectricWireSides() override;
    bool canDrainEnergyFromSide(Side side) override;
    // Energy reached the network: the placer's achievement.
    void onEnergyDrained(int amount) override;
};
