#pragma once
// Burns petrol into energy: while switched on and with room for energy, 2
// petrol a step become 70 energy, up to 1000 stored. Petrol comes through a
// pipe on top or from a container in "supply"; the wire on the face the
// block looks toward takes the energy, and a battery in "drain" is charged.
//
// State and settings: the switch (one byte).
#include "machines/IElectricMachine.h"
#include "machines/IFluidMachine.h"
#include "machines/Machine.h"

class ItemStore;

class MCombustionGenerator : public Machine, public IFluidMachine, public IElectricMachine {
public:
    static constexpr int petrolPerStep = 2;
    static constexpr int energyPerStep = 70;
    static constexpr int energyCap = 1000;
    static constexpr int tankCapacity = 20000;

    MCombustionGenerator(LocalWorld& world, const Position& position);
    ~MCombustionGenerator() override;

    void update() override;

    bool isSwitchedOn() const { return switchedOn; }
    void setSwitch(bool on) { switchedOn = on; }
    int getPetrolLevel() const;
    int getStoredEnergy() const;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;
    void onDeserialized() override;
    void saveMainConfig(MachineConfig& config) override;
    void loadMainConfig(const MachineConfig& config, bool applyStacks) override;

    // Pipes on top only, for petrol only; nothing is pumped out.
    bool canConnectFluidPipe(Side side) override;
    int getMaxFluidToAccept(std::optional<Side> side, const std::string& fluid) override;
    // The face the block looks toward (meta bits 0-1).
    bool canConnectElectricWire(Side side) override;
    uint8_t getElectricWireSides() override;
    bool canDrainEnergyFromSide(Side side) override;

private:
    bool isOutputSide(Side side);

    bool switchedOn = false;
    // The block meta as the last step read it (0xFF: not read yet), so that
    // the wiring's side questions need no look-up of their own.
    uint8_t seenMeta = 0xFF;
    ItemStore* supplyStore = nullptr;
    ItemStore* drainStore = nullptr;
};
