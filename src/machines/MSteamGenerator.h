#pragma once
// Burns fuel like a pot, heats up, and while at 1000 K or more boils
// temperature / 1000 units of water a step into as much energy, up to a
// store of 1000. Water comes through a pipe on top or from a container in
// "water"; energy leaves through a wire on the facing side (meta bits 0-1)
// or into a battery in "drain". Meta bit 2: burning or hot.
//
// State: temperature, fuel left, fuel total (u32 each); the water is in the
// fluid component.
#include "machines/IElectricMachine.h"
#include "machines/IFluidMachine.h"
#include "machines/Machine.h"

class MSteamGenerator : public Machine, public IElectricMachine, public IFluidMachine {
public:
    static constexpr int waterCapacity = 20000;
    static constexpr int energyCap = 1000;
    // Hotter than any fire keeps it: a saved temperature above is damaged.
    static constexpr uint32_t maxTemperature = 100000;

    MSteamGenerator(LocalWorld& world, const Position& position);
    ~MSteamGenerator() override;

    void update() override;
    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;
    void onDeserialized() override;

    bool canConnectElectricWire(Side side) override;
    bool canDrainEnergyFromSide(Side side) override;
    bool canConnectFluidPipe(Side side) override;
    int getMaxFluidToAccept(std::optional<Side> side, const std::string& fluid) override;

    // For the panel.
    uint32_t getTemperature() const { return temperature; }
    uint32_t getFuelCurrent() const { return fuelCurrent; }
    uint32_t getFuelBatch() const { return fuelTotal; }
    int getWaterLevel() const;

private:
    Side getFacing();

    uint32_t temperature = 0;
    // Burning steps left of the current fuel item, and what it gave.
    uint32_t fuelCurrent = 0;
    uint32_t fuelTotal = 0;
};
