#pragma once
// Pumps fluid from the world into its pipe.
#include <optional>
#include <string>

#include "machines/IElectricMachine.h"
#include "machines/IFluidMachine.h"
#include "machines/Machine.h"

class MPump : public Machine, public IElectricMachine, public IFluidMachine {
public:
    MPump(LocalWorld& world, const Position& position);
    ~MPump() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    bool canConnectElectricWire(Side side) override;
    bool canConnectFluidPipe(Side side) override;

    // Edited by the pump panel: the most the buffer holds, and the chosen
    // fluid (none: the input network's default fluid).
    uint32_t pumpingRate = 1000;
    std::optional<std::string> fluidToPump;

private:
    // The buffer: which fluid and how much.
    std::string bufferedFluid;
    uint32_t bufferedAmount = 0;
    bool switchedOn = false;
};
