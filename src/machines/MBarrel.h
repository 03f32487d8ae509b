#pragma once
// Holds up to 100000 of one fluid: the first fluid it accepts, kept as the
// default fluid of its top face for good. Pipes reach it on top; a container
// in "supply" fills it and one in "drain" is filled from it. The block's
// tier limits which fluids it may hold. No state of its own.
#include <optional>
#include <string>

#include "machines/IFluidMachine.h"
#include "machines/Machine.h"

class ItemStore;

class MBarrel : public Machine, public IFluidMachine {
public:
    static constexpr int capacity = 100000;

    MBarrel(LocalWorld& world, const Position& position);
    ~MBarrel() override;

    void update() override;

    // Empty while the barrel has no fluid.
    std::string getFluidName() const;
    int getFluidAmount() const;
    // The block is a barrel whose tier is at least the fluid's.
    bool canStoreFluid(const std::string& fluid);

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;
    void onDeserialized() override;

    bool canConnectFluidPipe(Side side) override;
    // Takes the first fluid it is offered as its own.
    int getMaxFluidToAccept(std::optional<Side> side, const std::string& fluid) override;
    int getMaxFluidToRelease(std::optional<Side> side, const std::string& fluid) override;

private:
    ItemStore* supplyStore = nullptr;
    ItemStore* drainStore = nullptr;
};
