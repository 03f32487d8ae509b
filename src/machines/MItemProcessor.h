#pragma once
// Base of the machines that turn one input item at a time into an output
// with energy: a progress counter advances every step the machine can pay
// for, by its speed, and the item is done at getCompletedProgress(). Energy
// comes from the battery slot and the structure's energy connector; upgrades
// make it faster or cheaper. Two conditions (input empty, not enough power)
// light data channels the player chooses.
//
// State: progress (i32), then the trigger table (u32 count; each trigger and
// channel, one byte each). Settings: the trigger table, then the upgrade
// stacks (u32 count and the stacks).
#include <array>
#include <map>
#include <optional>

#include "World/DataLink.h"
#include "items/ItemStack.h"
#include "machines/IBeltMachine.h"
#include "machines/IDataMachine.h"
#include "machines/IElectricMachine.h"
#include "machines/Machine.h"
#include "serial/SerialCodec.h"

class ItemStore;

class MItemProcessor : public Machine, public IElectricMachine, public IDataMachine, public IBeltMachine {
public:
    // The conditions a processor reports on its data channels.
    enum class Trigger : uint8_t { InputEmpty = 0, NotEnoughPower = 1 };
    using ChannelTable = std::array<std::optional<DataLink::Channel>, 2>;

    // The store fills up to this from the battery and the connector.
    static constexpr int energyCap = 10000;
    // The efficiency the upgrade store can reach (one stack of 64).
    static constexpr int maxEfficiency = 64;

    MItemProcessor(LocalWorld& world, const Position& position);
    ~MItemProcessor() override;

    virtual int getCompletedProgress() const { return 300; }
    // What one input item becomes; empty when it becomes nothing.
    virtual ItemStack getOutputItem(const ItemStack& input) const = 0;
    virtual int getPowerUsage() const = 0;

    void update() override;
    // One step of work; whether the machine worked.
    bool cycle();

    int getProgress() const { return progress; }
    int getStoredEnergy() const;
    ItemStack inputSlot() const;
    ItemStack outputSlot() const;
    ItemStore& upgrades();

    // speed: 1 plus the upgrades' speed; efficiency: the upgrades' efficiency.
    // Summed again only after the upgrade slots changed.
    void calculateStats(int& efficiency, int& speed);
    // The base usage times the speed, less 1/66 of it per efficiency point
    // (at most maxEfficiency points count).
    int getEffectivePowerUsage(int efficiency, int speed) const;

    void setTriggerToChannel(Trigger trigger, std::optional<DataLink::Channel> channel);
    std::optional<DataLink::Channel> getTriggerOutputChannel(Trigger trigger) const;
    bool isTriggerActive(Trigger trigger);
    // Brings a panel's copy up to date; whether anything changed.
    bool syncChannelTable(ChannelTable& copy) const;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;
    void onDeserialized() override;
    void saveMainConfig(MachineConfig& config) override;
    void loadMainConfig(const MachineConfig& config, bool applyStacks) override;

    // The battery slot and the energy connector feed it; no wire.
    bool canConnectElectricWire(Side side) override;
    uint8_t getElectricWireSides() override;
    Side getDataInputSide() override;
    DataLink::Channels getActiveChannels() override;
    // Into the input slot; what does not fit stays on the belt.
    void onItemStackEntering(Side side, ItemStack& stack) override;
    bool canConnectExtractor(Side side) override;

private:
    void onStackUpdated(const std::string& storeName, const ItemStack& stack);
    // getOutputItem of the input, asked again only when the input differs
    // from the one asked last: the rules look names up.
    const ItemStack& outputFor(const ItemStack& input);

    // Progress of the item being processed, 0 to getCompletedProgress() - 1
    // between steps.
    int32_t progress = 0;
    std::map<Trigger, DataLink::Channel> triggerChannels;
    // The input as last seen: a new input that merges with it continues the
    // current item.
    ItemStack lastInput;
    ItemStack askedInput, askedOutput;
    // The declared stores, which stay where the container made them.
    ItemStore* inputStore = nullptr;
    ItemStore* outputStore = nullptr;
    ItemStore* rechargeStore = nullptr;
    ItemStore* upgradeStore = nullptr;
    // The upgrades' sums as last counted; dropped when an upgrade slot is
    // told to have changed and when the state entry was read (decoding a
    // store tells nothing).
    bool statsKnown = false;
    int knownEfficiency = 0;
    int knownSpeed = 1;
};

// One byte; a value that names no trigger fails to decode.
template<>
struct SerialCodec<MItemProcessor::Trigger> : BoundedEnumSerialCodec<MItemProcessor::Trigger, 1> {};
