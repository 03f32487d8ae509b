#pragma once
// The core of the substation structure: a store of 2,000,000 energy. Every
// step it charges itself from a battery in "supply" and from the structure's
// energy input, lets the wires draw from it, charges a battery in "drain",
// shows its fill level in meta bits 2-3 and measures what came in and went
// out. A condition per data channel (energy below or above a value) lights
// that channel while it holds.
//
// State: the conditions (u32 count; each channel, operator (u8), value
// (i32)), then a byte vector with the statistics (power in, power out; i32).
// Settings: the conditions.
#include <map>
#include <optional>

#include "World/DataLink.h"
#include "machines/IDataMachine.h"
#include "machines/IElectricMachine.h"
#include "machines/Machine.h"
#include "serial/SerialRecord.h"

class MSubstation : public Machine, public IElectricMachine, public IDataMachine {
public:
    static constexpr int capacity = 2000000;

    // 1: energy below the value; 2: above it; anything else is never true.
    enum class Operator : uint8_t { None = 0, Below = 1, Above = 2 };
    struct Condition {
        Operator op = Operator::None;
        int32_t value = 0;
        SERIAL_FIELDS(op, value)
    };
    struct Stats {
        // Energy gained in the last step, and what left before this one.
        int32_t powerIn = 0;
        int32_t powerOut = 0;
    };

    MSubstation(LocalWorld& world, const Position& position);
    ~MSubstation() override;

    void update() override;
    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;
    void onDeserialized() override;
    void saveMainConfig(MachineConfig& config) override;
    void loadMainConfig(const MachineConfig& config, bool applyStacks) override;

    bool canConnectElectricWire(Side side) override;
    bool canDrainEnergyFromSide(Side side) override;
    Side getDataInputSide() override;
    DataLink::Channels getActiveChannels() override;

    // For the panel.
    const std::map<DataLink::Channel, Condition>& getChannelConditions() const { return channelConditions; }
    int32_t getChannelUpdateCounter() const { return channelUpdateCounter; }
    void setCondition(DataLink::Channel channel, Operator op, int32_t value);
    bool isConditionTrue(const Condition& condition) const;
    const Stats& getStats() const { return stats; }
    // The fill level 0 to 3 shown in the meta value.
    static int fillLevel(int energy);

private:
    Stats stats;
    // The stored energy at the end of the last step; none after loading.
    std::optional<int32_t> lastEnergy;
    std::map<DataLink::Channel, Condition> channelConditions;
    int32_t channelUpdateCounter = 0;
};

template<>
struct SerialCodec<MSubstation::Operator> : EnumSerialCodec<MSubstation::Operator, uint8_t> {};
