#pragma once
// Refines crude oil into petrol: while switched on, 1 oil becomes 20 petrol
// a step for 10 energy from a wire below or a battery in "recharge". Oil
// comes through a pipe on the input face (the meta value m) or from a
// container in "supply"; petrol leaves through a pipe on the opposite face
// or into a container in "drain". Each tank holds 20000.
//
// State and settings: the switch (u8).
#include "machines/IElectricMachine.h"
#include "machines/IFluidMachine.h"
#include "machines/Machine.h"

class MOilRefinery : public Machine, public IFluidMachine, public IElectricMachine {
public:
    static constexpr int tankCapacity = 20000;

    MOilRefinery(LocalWorld& world, const Position& position);
    ~MOilRefinery() override;

    void update() override;
    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;
    void onDeserialized() override;
    void saveMainConfig(MachineConfig& config) override;
    void loadMainConfig(const MachineConfig& config, bool applyStacks) override;

    bool canConnectElectricWire(Side side) override;
    bool canConnectFluidPipe(Side side) override;
    int getMaxFluidToAccept(std::optional<Side> side, const std::string& fluid) override;
    int getMaxFluidToRelease(std::optional<Side> side, const std::string& fluid) override;

    bool isSwitchedOn() const { return switchedOn; }
    void setSwitch(bool on) { switchedOn = on; }
    int getOilAmount() const;
    int getPetrolAmount() const;
    // 1 oil into 20 petrol for 10 energy, when there is oil, room and energy.
    void refine();

private:
    Side getInputFace();

    bool switchedOn = false;
};
