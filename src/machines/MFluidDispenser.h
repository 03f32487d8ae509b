#pragma once
// Pours fluid from its pipe into the world.
#include <optional>
#include <string>

#include "machines/IFluidMachine.h"
#include "machines/Machine.h"

class MFluidDispenser : public Machine, public IFluidMachine {
public:
    MFluidDispenser(LocalWorld& world, const Position& position);
    ~MFluidDispenser() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    bool canConnectFluidPipe(Side side) override;

private:
    // The fluid being poured, until the tank runs dry.
    std::optional<std::string> currentFluid;
};
