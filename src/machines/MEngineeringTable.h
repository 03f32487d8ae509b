#pragma once
// A powered crafting machine: with a recipe chosen and switched on, it takes
// the recipe's inputs from its 18 input slots and, after 60 paid steps, puts
// one recipe output into its 18 output slots, as long as it can make the
// next one. Energy comes from the wire on the face it looks toward (meta
// bits 0-1) and from a battery. Data channels show short power and short
// inputs; "TurnOn" and "TurnOff" switch it.
//
// State: progress (i32), switch (u8), input stacks (u32 count, stacks),
// output stack, trigger table (u32 count; trigger and channel bytes), input
// channels (u32 count; 0x00, or 0xFF and the channel). Settings: the same
// without the progress.
#include <array>
#include <map>
#include <optional>
#include <vector>

#include "World/DataLink.h"
#include "items/ItemStack.h"
#include "machines/IBeltMachine.h"
#include "machines/IDataMachine.h"
#include "machines/IElectricMachine.h"
#include "machines/Machine.h"
#include "serial/SerialCodec.h"

class ItemStore;

class MEngineeringTable : public Machine, public IElectricMachine, public IDataMachine, public IBeltMachine {
public:
    // The condition the table reports on a data channel.
    enum class Trigger : uint8_t { NotEnoughPower = 0 };
    using Channel = DataLink::Channel;

    static constexpr int stepsPerItem = 60;
    static constexpr int energyCap = 1000;
    // The most inputs a recipe has.
    static constexpr size_t maxInputs = 6;

    MEngineeringTable(LocalWorld& world, const Position& position);
    ~MEngineeringTable() override;

    void update() override;
    bool cycle();
    bool canMakeNext();
    bool haveEnoughInputItem(const ItemStack& input);
    void makeNext();
    int getPowerUsage() const;
    Side getEnergyInputSide();
    ItemStack rechargeSlot() const;

    bool isSwitchedOn() const { return switchedOn; }
    void setSwitch(bool on) { switchedOn = on; }
    int getProgress() const { return progress; }
    int getStoredEnergy() const;
    std::vector<ItemStack> getInputStacks() const { return inputStacks; }
    ItemStack getOutputStack() const { return outputStack; }
    uint32_t getRecipeUpdateCounter() const { return recipeUpdateCounter; }
    // An unknown id changes nothing.
    void setRecipe(uint32_t id);
    void setTriggerToChannel(Trigger trigger, std::optional<Channel> channel);
    // Ignored unless `counter` is the current recipe's and `index` names an input.
    void setInputItemToChannel(uint32_t counter, uint32_t index, std::optional<Channel> channel);
    std::optional<Channel> getTriggerOutputChannel(Trigger trigger) const;
    std::optional<Channel> getInputItemOutputChannel(size_t index) const;
    bool syncChannelTable(std::array<std::optional<Channel>, 1>& copy) const;
    bool syncItemInputChannelTable(std::vector<std::optional<Channel>>& copy) const;
    bool isTriggerActive(Trigger trigger) const;
    void checkTrigger(DataLink::Channels& flags, Trigger trigger) const;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;
    void onDeserialized() override;
    void saveMainConfig(MachineConfig& config) override;
    void loadMainConfig(const MachineConfig& config, bool applyStacks) override;

    // Only the face the block looks toward.
    bool canConnectElectricWire(Side side) override;
    uint8_t getElectricWireSides() override;
    Side getDataInputSide() override;
    void onDataInputVerb(const std::string& verb) override;
    DataLink::Channels getActiveChannels() override;
    // Into the input slots; what does not fit stays on the belt.
    void onItemStackEntering(Side side, ItemStack& stack) override;
    bool canConnectExtractor(Side side) override;

private:
    // Everything but the progress, as the settings carry it.
    void encodeSettings(std::vector<uint8_t>& out) const;
    // Whether a recipe read from a file or a configuration can be worked:
    // at most maxInputs non-empty inputs, no more channels than inputs, and
    // an output exactly when there are inputs.
    static bool isWorkableRecipe(const std::vector<ItemStack>& inputs, const ItemStack& output,
                                 const std::vector<std::optional<Channel>>& channels);
    void resetToDefaults();

    // Steps of work done on the current item.
    int32_t progress = 0;
    bool switchedOn = false;
    // The selected recipe; both empty when none is.
    std::vector<ItemStack> inputStacks;
    ItemStack outputStack;
    uint32_t recipeUpdateCounter = 0;
    std::map<Trigger, Channel> triggerChannels;
    // Per recipe input, the channel lit while that input is short.
    std::vector<std::optional<Channel>> inputItemChannels;
    // The block meta as the last step read it (0xFF: not read yet), so that
    // the wiring's side questions need no look-up of their own.
    uint8_t seenMeta = 0xFF;
    ItemStore* rechargeStore = nullptr;
    ItemStore* inputStore = nullptr;
    ItemStore* outputStore = nullptr;
    // canMakeNext's count per input slot.
    std::vector<int> slotCounts;
};

// One byte; a value that names no trigger fails to decode.
template<>
struct SerialCodec<MEngineeringTable::Trigger> : BoundedEnumSerialCodec<MEngineeringTable::Trigger, 0> {};
