#pragma once
// Moves fluid from the network on its input side to the network on its
// output side through a buffer. While switched on it spends 1 energy in each
// step that moves fluid, takes one kind of fluid (the chosen one, else the
// input network's default) until the buffer holds the pumping rate, and
// pushes the buffer out. The sides follow the meta value m: input
// (m + 4) mod 6, output its opposite, power from North when the input is
// Bottom or Top, else from Bottom.
//
// State: buffered fluid (string), rate (u32), buffered amount (u32), switch
// (u8), chosen fluid (optional string). Settings: rate, switch, chosen fluid.
#include <optional>
#include <string>

#include "machines/IElectricMachine.h"
#include "machines/IFluidMachine.h"
#include "machines/Machine.h"

class MPump : public Machine, public IElectricMachine, public IFluidMachine {
public:
    // The pumping rates the panel offers.
    static constexpr uint32_t minPumpingRate = 1;
    static constexpr uint32_t maxPumpingRate = 1000;

    MPump(LocalWorld& world, const Position& position);
    ~MPump() override;

    void update() override;
    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;
    void onDeserialized() override;
    void saveMainConfig(MachineConfig& config) override;
    void loadMainConfig(const MachineConfig& config, bool applyStacks) override;

    bool canConnectElectricWire(Side side) override;
    bool canConnectFluidPipe(Side side) override;

    // Manual pumping, for the panel: no energy, no switch.
    bool pumpIn();
    bool pumpOut();
    uint32_t getBufferedAmount() const { return bufferedAmount; }
    const std::string& getBufferedFluid() const { return bufferedFluid; }
    bool isSwitchedOn() const { return switchedOn; }
    void setSwitch(bool on) { switchedOn = on; }
    Side getInputSide();
    Side getOutputSide();
    Side getElectricInputSide();

    // Edited by the pump panel: the most the buffer holds, and the chosen
    // fluid (none: the input network's default fluid).
    uint32_t pumpingRate = 1000;
    std::optional<std::string> fluidToPump;

private:
    bool pump();

    // The buffer: which fluid and how much.
    std::string bufferedFluid;
    uint32_t bufferedAmount = 0;
    bool switchedOn = false;
};
