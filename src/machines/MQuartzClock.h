#pragma once
// A powered square-wave generator on the data cables: channel k is lit for
// the first half of every 2 × period[k] world steps (a period of 0 keeps it
// dark). It runs on 4 energy a step from a wire below or a battery in its
// "recharge" slot and lights nothing while it holds 3 or less. Its data side
// is the block's meta value.
//
// State and settings: the four periods (u64 each).
#include <array>

#include "machines/IDataMachine.h"
#include "machines/IElectricMachine.h"
#include "machines/Machine.h"

class MQuartzClock : public Machine, public IElectricMachine, public IDataMachine {
public:
    MQuartzClock(LocalWorld& world, const Position& position);
    ~MQuartzClock() override;

    void update() override;
    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;
    void saveMainConfig(MachineConfig& config) override;
    void loadMainConfig(const MachineConfig& config, bool applyStacks) override;

    bool canConnectElectricWire(Side side) override;
    Side getDataInputSide() override;
    DataLink::Channels getActiveChannels() override;

    // Whether a channel of the period is lit at the world time.
    static bool isLitAt(uint64_t period, uint64_t worldTime);

    // Channel k is lit for the first half of every 2 * periods[k] steps; 0 keeps it dark.
    // The clock panel edits them.
    std::array<uint64_t, 4> periods{};
};
