#pragma once
// The core of the uranium refinery structure: in 300 steps of 50 energy
// each it turns one uranium dust from "supply" (which belts also fill) into
// 500 refined uranium ("main:refu"), while its tank holds 19500 or less.
// Energy comes from the structure's energy input or a battery in
// "recharge"; the fluid leaves through pipes or into a container in
// "drain". Meta bits 0-1: the structure's orientation; bit 2: working, also
// shown on three blocks of the structure.
//
// State: progress (i32).
#include "items/ItemStack.h"
#include "machines/IBeltMachine.h"
#include "machines/IElectricMachine.h"
#include "machines/IFluidMachine.h"
#include "machines/Machine.h"

class MUraniumRefinery : public Machine, public IBeltMachine, public IElectricMachine, public IFluidMachine {
public:
    static constexpr int32_t stepsPerDust = 300;
    static constexpr int energyPerStep = 50;
    static constexpr int refuPerDust = 500;
    // Above this much in the tank the refinery waits.
    static constexpr int fullTank = 19500;
    static constexpr int energyCap = 1000;

    MUraniumRefinery(LocalWorld& world, const Position& position);
    ~MUraniumRefinery() override;

    void update() override;
    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;
    void onDeserialized() override;

    void onItemStackEntering(Side side, ItemStack& stack) override;
    bool canConnectExtractor(Side) override { return true; }
    bool canConnectElectricWire(Side side) override;
    bool canConnectFluidPipe(Side side) override;
    int getMaxFluidToRelease(std::optional<Side> side, const std::string& fluid) override;

    // One step's work; whether the refinery worked.
    bool cycle();
    ItemStack supplySlot() const;
    int getRefuAmount() const;
    int32_t getProgress() const { return progress; }

private:
    // Steps spent on the current dust item.
    int32_t progress = 0;
};
