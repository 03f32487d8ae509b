#pragma once
// Pours the fluid that reaches it through the pipe on its input face into
// the cell in front of it, as that fluid's block, up to 256 units a block.
// The block meta is the output face; the input face is its opposite. Only
// fluids with a block of their own are accepted, one at a time.
//
// State: the fluid being poured (0x00, or 0xFF and the name and 0x00).
#include <optional>
#include <string>

#include "machines/IFluidMachine.h"
#include "machines/Machine.h"

class MFluidDispenser : public Machine, public IFluidMachine {
public:
    // Units one fluid block holds, and so the most the tank accepts.
    static constexpr int blockUnits = 256;

    MFluidDispenser(LocalWorld& world, const Position& position);
    ~MFluidDispenser() override;

    void update() override;
    Side getInputSide();
    const std::optional<std::string>& getCurrentFluid() const { return currentFluid; }

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;
    void onDeserialized() override;

    bool canConnectFluidPipe(Side side) override;
    int getMaxFluidToAccept(std::optional<Side> side, const std::string& fluid) override;

private:
    // The output face, or none for a meta past the six faces.
    std::optional<Side> getOutputSide();
    void forgetEmptyFluid();

    // The fluid being poured, until the tank runs dry.
    std::optional<std::string> currentFluid;
    // The block meta as the last step read it (0xFF: not read yet), so that
    // the pipes' side questions need no look-up of their own.
    uint8_t seenMeta = 0xFF;
};
