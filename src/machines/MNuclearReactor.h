#pragma once
// Makes heat and energy from fuel rods.
#include <vector>

#include "machines/IBeltMachine.h"
#include "machines/IDataMachine.h"
#include "machines/IElectricMachine.h"
#include "machines/IFluidMachine.h"
#include "machines/Machine.h"

class MNuclearReactor : public Machine, public IElectricMachine, public IBeltMachine, public IFluidMachine, public IDataMachine {
public:
    static constexpr size_t cellCount = 64;
    static constexpr int32_t roomTemperature = 300;

    MNuclearReactor(LocalWorld& world, const Position& position);
    ~MNuclearReactor() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    bool canConnectElectricWire(Side side) override;
    bool canConnectFluidPipe(Side side) override;
    Side getDataInputSide() override;

private:
    bool switchedOn = false;
    // Kelvin, one per chamber cell (row after row of eight).
    std::vector<int32_t> slotTemperatures = std::vector<int32_t>(cellCount, roomTemperature);
    // Once set, never cleared.
    bool exploding = false;
};
