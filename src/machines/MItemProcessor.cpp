/*
 * Works one input slot into one output slot over many steps, at a cost and speed set by upgrades.
 * update calls cycle, which gathers energy, checks input and output, pays and then advances
 * progress. The item rule and the power figures come from getOutputItem, getPowerUsage and
 * getCompletedProgress. Changes to the stores come back through onStackUpdated, which keeps
 * progress and the cached upgrade totals right. Triggers report the machine's condition on data
 * channels, and a configuration carries those channels and the upgrades to another machine.
 */
#include "machines/MItemProcessor.h"

#include <algorithm>

#include "World/LocalWorld.h"
#include "blocks/Block.h"
#include "core/Format.h"
#include "items/IEnergyContainingItem.h"
#include "items/MachineUpgrade.h"
#include "machines/MachineConfig.h"
#include "machines/MachineStateCheck.h"
#include "machines/components/BeltComponent.h"
#include "machines/components/DataCableComponent.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "machines/components/MultiBlockComponent.h"
#include "serial/SerialContainers.h"

MItemProcessor::MItemProcessor(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<ElectricComponent>();
    attach<MultiBlockComponent>();
    attach<DataCableComponent>();
    const ItemStore::Rules battery = ItemStore::Rules::empty || ItemStore::Rules::itemExtends<IEnergyContainingItem>();
    // The same getOutputItem call decides what may enter and what cycle makes, so an accepted
    // stack has an output.
    const ItemStore::Rules processable =
        ItemStore::Rules::StackPredicate([this](const ItemStack& stack) { return !getOutputItem(stack).isEmpty(); });
    const ItemStore::Rules upgrade =
        ItemStore::Rules::empty || (ItemStore::Rules::itemExtends<MachineUpgrade>() && ItemStore::Rules::unique);
    attach<ItemStorageComponent>()
        .container.withStore("input", 1, ItemStore::Rules::empty || processable)
        .withStore("output", 1, ItemStore::Rules::empty)
        .withStore("recharge", 1, battery)
        .withStore("upgrades", 4, upgrade)
        .withStackUpdatedCallback(
            [this](const std::string& storeName, int, const ItemStack& stack) { onStackUpdated(storeName, stack); });
    attach<BeltComponent>().withExtractionStore("output", "Output Slot");
    ItemContainer& container = getComponent<ItemStorageComponent>().container;
    // These pointers into the container spare each step a search by name.
    inputStore = &container.store("input");
    outputStore = &container.store("output");
    rechargeStore = &container.store("recharge");
    upgradeStore = &container.store("upgrades");
}

MItemProcessor::~MItemProcessor() = default;

void MItemProcessor::onStackUpdated(const std::string& storeName, const ItemStack& stack) {
    // The totals are only marked stale here; calculateStats adds them up when next asked.
    if (storeName == "upgrades") statsKnown = false;
    if (storeName != "input") return;
    // More of the same kind keeps the progress; another kind or an emptied slot starts over.
    if (!lastInput.canMergeFrom(stack) || stack.isEmpty()) progress = 0;
    lastInput = stack;
}

const ItemStack& MItemProcessor::outputFor(const ItemStack& input) {
    // Remembers one answer, so getOutputItem must depend on the stack alone. An empty askedInput
    // never counts as a hit, which covers the first call. The returned reference changes with the
    // next different question.
    if (!(input == askedInput) || askedInput.isEmpty()) {
        askedInput = input;
        askedOutput = getOutputItem(input);
    }
    return askedOutput;
}

int MItemProcessor::getStoredEnergy() const {
    return getComponent<ElectricComponent>().getEnergy();
}

ItemStack MItemProcessor::inputSlot() const {
    return inputStore->getStackInSlot(0);
}

ItemStack MItemProcessor::outputSlot() const {
    return outputStore->getStackInSlot(0);
}

ItemStore& MItemProcessor::upgrades() {
    return *upgradeStore;
}

void MItemProcessor::calculateStats(int& efficiency, int& speed) {
    if (!statsKnown) {
        // Without upgrades the machine has efficiency 0 and speed 1. A stack of two upgrades with
        // speed 1 each makes the speed 3.
        knownEfficiency = 0;
        knownSpeed = 1;
        for (const ItemStack& stack : std::as_const(*upgradeStore)) {
            const auto* upgrade = stack.isEmpty() ? nullptr : stack.getItemAs<MachineUpgrade>();
            if (!upgrade) continue;
            knownSpeed += upgrade->getSpeed() * stack.getStackSize();
            knownEfficiency += upgrade->getEfficiency() * stack.getStackSize();
        }
        statsKnown = true;
    }
    efficiency = knownEfficiency;
    speed = knownSpeed;
}

int MItemProcessor::getEffectivePowerUsage(int efficiency, int speed) const {
    // More efficiency than the upgrade store can hold (a damaged entry) would
    // make the cost negative, and paying it would create energy.
    int counted = std::clamp(efficiency, 0, maxEfficiency);
    // Speed multiplies the cost, and each point of efficiency takes off 1/66 of it. Usage 10 at
    // speed 3 and efficiency 22 costs 30 - 660 / 66 = 20. The division rounds the saving down, so
    // the cost is rounded up.
    int base = getPowerUsage() * speed;
    return base - (base * counted) / 66;
}

void MItemProcessor::update() {
    std::optional<uint8_t> meta = getOwnMeta();
    // Runs even when the meta can't be read; only the display is skipped then.
    bool working = cycle();
    if (!meta) return;
    // Bits 0-1 are kept and bit 2 shows the work: meta 2 becomes 6 while working.
    uint8_t next = static_cast<uint8_t>((working ? 4 : 0) | (*meta & 3));
    if (next != *meta) setOwnMeta(next, false);
}

// Returns whether a step was paid for. A missing input, a missing output or a blocked output slot
// resets progress, while a lack of energy only pauses it.
bool MItemProcessor::cycle() {
    int efficiency = 0, speed = 1;
    calculateStats(efficiency, speed);
    ElectricComponent& electric = getComponent<ElectricComponent>();
    // A battery is reached through the store, so that its change is told.
    if (electric.getEnergy() < energyCap && !rechargeStore->cbegin()->isEmpty())
        electric.rechargeFrom(*rechargeStore->at(0), energyCap);
    // The multi-block's input is asked only for what the battery left short of the cap.
    if (electric.getEnergy() < energyCap)
        electric.rechargeFrom(getComponent<MultiBlockComponent>().getEnergyInput(), energyCap);

    ItemStore& input = *inputStore;
    ItemStore& output = *outputStore;
    const ItemStack& in = *input.cbegin();
    if (in.isEmpty()) {
        progress = 0;
        return false;
    }
    // Copied, since outputFor's reference is to a cache that a later call may overwrite.
    ItemStack out = outputFor(in);
    if (out.isEmpty()) {
        progress = 0;
        return false;
    }
    const ItemStack& held = *output.cbegin();
    // The output slot must take a whole output.
    if (!held.isEmpty() &&
        (!held.canMergeFrom(out) || held.getMaxStackSize() - out.getStackSize() < held.getStackSize())) {
        progress = 0;
        return false;
    }
    if (!electric.tryConsume(getEffectivePowerUsage(efficiency, speed))) return false;
    progress += speed;
    if (progress >= getCompletedProgress()) {
        // The surplus counts toward the next item: 98 of 100 plus speed 5 leaves 3.
        progress -= getCompletedProgress();
        {
            ItemStore::iterator slot = output.at(0);
            slot->leftMergeFrom(out);
        }
        {
            ItemStore::iterator slot = input.at(0);
            slot->extractOne();
            // Keeps the callback's comparison in step with the slot after the machine's own
            // withdrawal.
            lastInput = *slot;
            // With the input used up there is no next item for the surplus to go to.
            if (slot->isEmpty()) progress = 0;
        }
    }
    return true;
}

void MItemProcessor::setTriggerToChannel(Trigger trigger, std::optional<DataLink::Channel> channel) {
    // Setting no channel removes the trigger's entry, so getActiveChannels no longer looks at it.
    if (channel)
        triggerChannels[trigger] = *channel;
    else
        triggerChannels.erase(trigger);
}

std::optional<DataLink::Channel> MItemProcessor::getTriggerOutputChannel(Trigger trigger) const {
    auto found = triggerChannels.find(trigger);
    if (found == triggerChannels.end()) return std::nullopt;
    return found->second;
}

bool MItemProcessor::isTriggerActive(Trigger trigger) {
    switch (trigger) {
    case Trigger::InputEmpty: return inputSlot().isEmpty();
    case Trigger::NotEnoughPower: {
        int efficiency = 0, speed = 1;
        calculateStats(efficiency, speed);
        // Compares with the cost of one step at the present upgrades; exactly enough energy is not
        // a shortage.
        return getStoredEnergy() < getEffectivePowerUsage(efficiency, speed);
    }
    }
    // Reached only by a value that is neither trigger, which then counts as inactive.
    return false;
}

// Brings the caller's copy up to date and tells whether anything differed. The trigger's number is
// the index into the table.
bool MItemProcessor::syncChannelTable(ChannelTable& copy) const {
    bool changed = false;
    for (Trigger trigger : {Trigger::InputEmpty, Trigger::NotEnoughPower}) {
        std::optional<DataLink::Channel> channel = getTriggerOutputChannel(trigger);
        std::optional<DataLink::Channel>& entry = copy[static_cast<size_t>(trigger)];
        if (entry != channel) {
            entry = channel;
            changed = true;
        }
    }
    return changed;
}

DataLink::Channels MItemProcessor::getActiveChannels() {
    DataLink::Channels channels;
    for (const auto& [trigger, channel] : triggerChannels)
        if (isTriggerActive(trigger)) channels += channel;
    return channels;
}

void MItemProcessor::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, progress, triggerChannels);
}

void MItemProcessor::deserializeState(const uint8_t* data, size_t length) {
    // Shorter than the progress: nothing is read.
    if (length < 4) return;
    // Read into locals first, so the members change only after the range check.
    int32_t readProgress = 0;
    std::map<Trigger, DataLink::Channel> readChannels;
    deserialize(data, length, readProgress, readChannels);
    if (readProgress < 0 || readProgress >= getCompletedProgress()) {
        MachineStateCheck::refuseOwnState(*this, formatString("progress $+ outside 0 to $+", readProgress,
                                                              getCompletedProgress() - 1));
        progress = 0;
        // A refused progress also discards the channels read with it.
        triggerChannels.clear();
        return;
    }
    progress = readProgress;
    triggerChannels = std::move(readChannels);
}

void MItemProcessor::onDeserialized() {
    // The totals and lastInput are not stored, so both are derived again from the loaded stores.
    statsKnown = false;
    lastInput = inputSlot();
    MachineStateCheck::keepEnergyWithin(*this, energyCap);
}

void MItemProcessor::saveMainConfig(MachineConfig& config) {
    Block* block = getWorld().getBlockAt(getPosition());
    if (!block) return;
    config.blockName = block->getName();
    config.displayName = block->getDisplayName();
    std::vector<ItemStack> stacks;
    for (const ItemStack& stack : std::as_const(upgrades()))
        if (!stack.isEmpty()) stacks.push_back(stack);
    // The upgrades go into the general stack list and, below, into the machine's own entry, which
    // loadMainConfig reads.
    config.stacks.insert(config.stacks.end(), stacks.begin(), stacks.end());
    std::vector<uint8_t>& own = config.componentConfigs[std::string()];
    own.clear();
    // loadMainConfig reads in this order, channels before stacks, so both must change together.
    serializeInto(own, triggerChannels, stacks);
}

void MItemProcessor::loadMainConfig(const MachineConfig& config, bool applyStacks) {
    auto found = config.componentConfigs.find(std::string());
    // A configuration without the kind's entry is damaged: it changes nothing.
    if (found == config.componentConfigs.end()) return;
    const std::vector<uint8_t>& own = found->second;
    std::map<Trigger, DataLink::Channel> channels;
    size_t used = deserialize(own.data(), own.size(), channels);
    if (used == 0) return;
    // Merged into the present channels: a trigger the configuration does not name keeps its own.
    for (const auto& [trigger, channel] : channels) triggerChannels[trigger] = channel;
    std::vector<ItemStack> stacks;
    // The stacks begin right after the bytes the channels used. Without applyStacks the channels
    // above still take effect.
    if (deserialize(own.data() + used, own.size() - used, stacks) == 0 || !applyStacks) return;
    ItemStore& store = upgrades();
    // Saving skipped empty slots, so upgrades from slots 0 and 2 land in 0 and 1. Slots past the
    // list keep their contents, and the limit of 4 is the store's size.
    for (size_t slot = 0; slot < stacks.size() && slot < 4; ++slot)
        store.setStackInSlot(static_cast<int>(slot), stacks[slot]);
}

// Wires attach to no side; cycle draws on the recharge slot and the multi-block's energy input
// instead.
bool MItemProcessor::canConnectElectricWire(Side) {
    return false;
}

uint8_t MItemProcessor::getElectricWireSides() {
    return 0;
}

Side MItemProcessor::getDataInputSide() {
    return Side::Top;
}

void MItemProcessor::onItemStackEntering(Side, ItemStack& stack) {
    inputStore->insertStack(stack);
}

bool MItemProcessor::canConnectExtractor(Side) {
    return true;
}
