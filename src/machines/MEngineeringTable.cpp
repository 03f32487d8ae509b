/*
 * Works one recipe over and over. Each step charges the energy store, has canMakeNext check inputs
 * and output room, pays, and on the last paid step lets makeNext move the items. Ingredients are
 * taken only then, so an interrupted item loses energy and progress but no items. Switch, recipe
 * and channels go through encodeSettings into both the saved state and the copied settings.
 * inputItemChannels must stay as long as inputStacks, since both are read by the same index, and
 * recipeUpdateCounter shows when such an index has gone stale.
 */
#include "machines/MEngineeringTable.h"

#include <algorithm>

#include "World/LocalWorld.h"
#include "content/ItemRecipeRegistry.h"
#include "core/Format.h"
#include "core/Log.h"
#include "items/IEnergyContainingItem.h"
#include "machines/MachineConfig.h"
#include "machines/MachineStateCheck.h"
#include "machines/components/BeltComponent.h"
#include "machines/components/DataCableComponent.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "serial/SerialContainers.h"

MEngineeringTable::MEngineeringTable(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<ElectricComponent>();
    attach<DataCableComponent>();
    const ItemStore::Rules battery = ItemStore::Rules::empty || ItemStore::Rules::itemExtends<IEnergyContainingItem>();
    ItemContainer& container = attach<ItemStorageComponent>()
                                    .container.withStore("recharge", 1, battery)
                                    .withStore("input", 18)
                                    .withStore("output", 18);
    rechargeStore = &container.store("recharge");
    inputStore = &container.store("input");
    outputStore = &container.store("output");
    attach<BeltComponent>().withExtractionStore("output", "Output Slots").withExtractionStore("input", "Input Slots");
}

MEngineeringTable::~MEngineeringTable() = default;

int MEngineeringTable::getStoredEnergy() const {
    return getComponent<ElectricComponent>().getEnergy();
}

ItemStack MEngineeringTable::rechargeSlot() const {
    return rechargeStore->getStackInSlot(0);
}

Side MEngineeringTable::getEnergyInputSide() {
    // While the meta cannot be read, seenMeta stays 0xFF: the side then comes from 0xFF & 3, which
    // is 3, and the next call tries the block again.
    if (seenMeta == 0xFF) seenMeta = getOwnMeta().value_or(0xFF);
    return Side(seenMeta & 3);
}

int MEngineeringTable::getPowerUsage() const {
    int total = 0;
    for (const ItemStack& input : inputStacks) total += input.getStackSize();
    // The price of one step, not of one item: inputs of 4 and 3 make 7, halved and rounded down to
    // 3, so 60 steps cost 180. Without a recipe it is 1.
    return std::max(1, total / 2);
}

void MEngineeringTable::update() {
    std::optional<uint8_t> meta = getOwnMeta();
    // Comes before cycle(), which finds the wire's face through seenMeta, so a turned block draws
    // from its new face in this same step.
    if (meta) seenMeta = *meta;
    bool worked = cycle();
    if (!meta) return;
    // Bits 0-1 keep the facing, bit 2 shows work, and the higher bits are cleared: facing 2 gives
    // 6 while working and 2 when idle.
    uint8_t next = static_cast<uint8_t>((*meta & 3) | (worked ? 4 : 0));
    if (next != *meta && setOwnMeta(next, false)) seenMeta = next;
}

bool MEngineeringTable::cycle() {
    ElectricComponent& electric = getComponent<ElectricComponent>();
    // The battery charges the table even while it is switched off; the wire below does so only
    // while it is on.
    if (electric.getEnergy() < energyCap && !rechargeStore->cbegin()->isEmpty())
        electric.rechargeFrom(*rechargeStore->at(0), energyCap);
    if (switchedOn) {
        electric.rechargeFrom(getEnergyInputSide(), energyCap);
        if (!outputStack.isEmpty() && !inputStacks.empty() && canMakeNext()) {
            // A step that cannot be paid for only pauses the item: this return keeps the progress.
            // Being switched off, short of inputs or out of room leads to the bottom instead,
            // where the progress is set back to 0.
            if (!electric.tryConsume(getPowerUsage())) return false;
            // Between steps the progress lies in 0 to 59, the range deserializeState accepts; the
            // 60th paid step makes the item and starts again at 0.
            if (++progress >= stepsPerItem) {
                progress = 0;
                makeNext();
            }
            return true;
        }
    }
    progress = 0;
    return false;
}

// Judges one input by itself, for the data channels. Two inputs of one kind may both count the
// same items here, so a true answer for each does not mean that the recipe can be made;
// canMakeNext settles that.
bool MEngineeringTable::haveEnoughInputItem(const ItemStack& input) {
    int64_t held = 0;
    for (const ItemStack& stack : std::as_const(*inputStore))
        if (!stack.isEmpty() && input.canMergeFrom(stack)) held += stack.getStackSize();
    return held >= input.getStackSize();
}

bool MEngineeringTable::canMakeNext() {
    // Walk the slots as makeNext does, on counts alone: each input must be
    // met, and two inputs of one kind together. The counts live in a list
    // kept between steps.
    std::vector<int>& counts = slotCounts;
    counts.clear();
    for (const ItemStack& stack : std::as_const(*inputStore)) counts.push_back(stack.getStackSize());
    for (const ItemStack& input : inputStacks) {
        int missing = input.getStackSize();
        int slot = 0;
        for (const ItemStack& stack : std::as_const(*inputStore)) {
            // The index moves on before any break or continue, so that each count stays paired
            // with its stack.
            int& left = counts[static_cast<size_t>(slot++)];
            if (missing == 0) break;
            if (left == 0 || stack.isEmpty() || !input.canMergeFrom(stack)) continue;
            // Taking from the counts keeps items from being used twice. Two inputs of 3 of one
            // kind against slots of 4 and 1: the first leaves 1 and 1, the second takes both and
            // still misses 1, so the recipe cannot be made.
            int taken = std::min(missing, left);
            left -= taken;
            missing -= taken;
        }
        if (missing > 0) return false;
    }
    int64_t room = 0;
    for (const ItemStack& stack : std::as_const(*outputStore)) {
        // One empty slot is enough, because makeNext puts whatever is left of the output into a
        // single slot.
        if (stack.isEmpty()) return true;
        // Without an empty slot the gaps in matching stacks add up: at a limit of 64, stacks of 60
        // and 63 have room for 5.
        if (stack.canMergeFrom(outputStack)) room += std::max(0, stack.getMaxStackSize() - stack.getStackSize());
    }
    return room >= outputStack.getStackSize();
}

// Call only after canMakeNext returned true, with the stores unchanged since. Nothing here reports
// a shortage: with missing inputs the output would still appear, and output that finds no slot
// would be lost.
void MEngineeringTable::makeNext() {
    for (const ItemStack& input : inputStacks) {
        int missing = input.getStackSize();
        for (int slot = 0; slot < inputStore->getNumSlots() && missing > 0; ++slot) {
            ItemStack stack = inputStore->getStackInSlot(slot);
            if (stack.isEmpty() || !input.canMergeFrom(stack)) continue;
            int taken = std::min(missing, stack.getStackSize());
            missing -= taken;
            // A slot that is used up is set to an empty stack, not to one of size zero; otherwise
            // the remainder goes back, as 2 when 3 are taken from 5.
            stack = taken == stack.getStackSize() ? ItemStack() : stack;
            if (!stack.isEmpty()) stack.setStackSize(stack.getStackSize() - taken);
            inputStore->setStackInSlot(slot, stack);
        }
    }
    ItemStack rest = outputStack;
    // Matching stacks are topped up before an empty slot is opened, which keeps slots free. With
    // an output of 4 and a stack of 62 out of 64, 2 go there and the other 2 into the first empty
    // slot.
    for (int slot = 0; slot < outputStore->getNumSlots() && !rest.isEmpty(); ++slot) {
        ItemStack stack = outputStore->getStackInSlot(slot);
        if (stack.isEmpty() || !stack.canMergeFrom(rest)) continue;
        int moved = std::min(rest.getStackSize(), stack.getMaxStackSize() - stack.getStackSize());
        if (moved <= 0) continue;
        stack.setStackSize(stack.getStackSize() + moved);
        rest = moved == rest.getStackSize() ? ItemStack() : rest;
        if (!rest.isEmpty()) rest.setStackSize(rest.getStackSize() - moved);
        outputStore->setStackInSlot(slot, stack);
    }
    if (rest.isEmpty()) return;
    for (int slot = 0; slot < outputStore->getNumSlots(); ++slot)
        if (outputStore->getStackInSlot(slot).isEmpty()) {
            outputStore->setStackInSlot(slot, rest);
            return;
        }
}

void MEngineeringTable::setRecipe(uint32_t id) {
    ItemRecipe* recipe = itemRecipeRegistry.getRecipeByID(id);
    if (!recipe) return;
    // Steps paid for the former recipe do not count toward the new one.
    progress = 0;
    inputStacks = recipe->identity.inputs;
    outputStack = recipe->identity.output;
    // One unset entry per input: the old channels belonged to the former recipe's inputs.
    inputItemChannels.assign(inputStacks.size(), std::nullopt);
    ++recipeUpdateCounter;
}

void MEngineeringTable::setTriggerToChannel(Trigger trigger, std::optional<Channel> channel) {
    if (channel)
        triggerChannels[trigger] = *channel;
    else
        triggerChannels.erase(trigger);
}

void MEngineeringTable::setInputItemToChannel(uint32_t counter, uint32_t index, std::optional<Channel> channel) {
    // An index means something only together with the recipe it was picked for. A late call with
    // an earlier counter would otherwise tie the channel to a different input.
    if (counter != recipeUpdateCounter || index >= inputItemChannels.size()) return;
    inputItemChannels[index] = channel;
}

std::optional<DataLink::Channel> MEngineeringTable::getTriggerOutputChannel(Trigger trigger) const {
    auto found = triggerChannels.find(trigger);
    if (found == triggerChannels.end()) return std::nullopt;
    return found->second;
}

std::optional<DataLink::Channel> MEngineeringTable::getInputItemOutputChannel(size_t index) const {
    return index < inputItemChannels.size() ? inputItemChannels[index] : std::nullopt;
}

// The caller keeps the copy between calls. True means that it differed and has just been updated,
// so a second call without a change in between returns false.
bool MEngineeringTable::syncChannelTable(std::array<std::optional<Channel>, 1>& copy) const {
    std::optional<Channel> channel = getTriggerOutputChannel(Trigger::NotEnoughPower);
    if (copy[0] == channel) return false;
    copy[0] = channel;
    return true;
}

bool MEngineeringTable::syncItemInputChannelTable(std::vector<std::optional<Channel>>& copy) const {
    // A different length means a different set of inputs, so the table is copied whole; the loop
    // below relies on equal lengths.
    if (copy.size() != inputItemChannels.size()) {
        copy = inputItemChannels;
        return true;
    }
    bool changed = false;
    for (size_t k = 0; k < copy.size(); ++k)
        if (copy[k] != inputItemChannels[k]) {
            copy[k] = inputItemChannels[k];
            changed = true;
        }
    return changed;
}

bool MEngineeringTable::isTriggerActive(Trigger trigger) const {
    // Power is short when the store cannot pay for one step. As that price is at least 1, an empty
    // store counts as short even with no recipe and the switch off.
    return trigger == Trigger::NotEnoughPower && getStoredEnergy() < getPowerUsage();
}

void MEngineeringTable::checkTrigger(DataLink::Channels& flags, Trigger trigger) const {
    std::optional<Channel> channel = getTriggerOutputChannel(trigger);
    if (channel && isTriggerActive(trigger)) flags += *channel;
}

DataLink::Channels MEngineeringTable::getActiveChannels() {
    DataLink::Channels flags;
    checkTrigger(flags, Trigger::NotEnoughPower);
    // Inputs may share a channel, which is then lit as soon as one of them is short. The switch
    // plays no part in this.
    for (size_t k = 0; k < inputItemChannels.size() && k < inputStacks.size(); ++k)
        if (inputItemChannels[k] && !haveEnoughInputItem(inputStacks[k])) flags += *inputItemChannels[k];
    return flags;
}

bool MEngineeringTable::isWorkableRecipe(const std::vector<ItemStack>& inputs, const ItemStack& output,
                                         const std::vector<std::optional<Channel>>& channels) {
    // The last test wants both to be empty or neither: inputs without an output fail, as does an
    // output without inputs, while no recipe at all passes. Fewer channels than inputs pass too,
    // and the callers fill up the rest.
    if (inputs.size() > maxInputs || channels.size() > inputs.size() || inputs.empty() != output.isEmpty())
        return false;
    return std::none_of(inputs.begin(), inputs.end(), [](const ItemStack& input) { return input.isEmpty(); });
}

// Covers the progress and what encodeSettings writes. Stored items, energy and recipeUpdateCounter
// stay as they are.
void MEngineeringTable::resetToDefaults() {
    progress = 0;
    switchedOn = false;
    inputStacks.clear();
    outputStack = ItemStack();
    triggerChannels.clear();
    inputItemChannels.clear();
}

// The order of these fields is the format. deserializeState, after the progress, and
// loadMainConfig read the same five in the same order, so a change here has to be made in both.
void MEngineeringTable::encodeSettings(std::vector<uint8_t>& out) const {
    serializeInto(out, switchedOn, inputStacks, outputStack, triggerChannels, inputItemChannels);
}

void MEngineeringTable::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, progress);
    encodeSettings(out);
}

void MEngineeringTable::deserializeState(const uint8_t* data, size_t length) {
    // Shorter than the progress: the table stays as built.
    if (length < 4) return;
    deserialize(data, length, progress, switchedOn, inputStacks, outputStack, triggerChannels, inputItemChannels);
    std::string why;
    if (progress < 0 || progress >= stepsPerItem)
        why = formatString("progress $+ outside 0 to $+", progress, stepsPerItem - 1);
    else if (!isWorkableRecipe(inputStacks, outputStack, inputItemChannels))
        why = formatString("a recipe that cannot be worked: $+ inputs, $+ input channels, an output of $+",
                           inputStacks.size(), inputItemChannels.size(), outputStack.getStackSize());
    // An entry that ends before the input channels has none set.
    inputItemChannels.resize(inputStacks.size());
    if (why.empty()) return;
    MachineStateCheck::refuseOwnState(*this, why);
    // The fields were read straight into the members, so a refused state has to be cleared out of
    // them again.
    resetToDefaults();
}

void MEngineeringTable::onDeserialized() {
    MachineStateCheck::keepEnergyWithin(*this, energyCap);
}

void MEngineeringTable::saveMainConfig(MachineConfig& config) {
    config.blockName = "main:engineeringTable";
    config.displayName = "Engineering Table";
    std::vector<uint8_t>& own = config.componentConfigs[std::string()];
    own.clear();
    encodeSettings(own);
}

void MEngineeringTable::loadMainConfig(const MachineConfig& config, bool) {
    auto found = config.componentConfigs.find(std::string());
    if (found == config.componentConfigs.end()) return;
    const std::vector<uint8_t>& own = found->second;
    // Decoded into locals and handed to the members only once both checks have passed, so a
    // refusal needs no reset, unlike in deserializeState.
    bool on = false;
    std::vector<ItemStack> inputs;
    ItemStack output;
    std::map<Trigger, Channel> triggers;
    std::vector<std::optional<Channel>> channels;
    // A configuration that does not read whole, or names a recipe the table
    // cannot work, changes nothing.
    if (deserialize(own.data(), own.size(), on, inputs, output, triggers, channels) == 0 ||
        !isWorkableRecipe(inputs, output, channels))
        return;
    switchedOn = on;
    inputStacks = std::move(inputs);
    outputStack = output;
    for (const auto& [trigger, channel] : triggers) triggerChannels[trigger] = channel;
    inputItemChannels = std::move(channels);
    inputItemChannels.resize(inputStacks.size());
    // Input indices picked before the load are stale now, even if the new recipe has as many
    // inputs.
    ++recipeUpdateCounter;
}

bool MEngineeringTable::canConnectElectricWire(Side side) {
    return side == getEnergyInputSide();
}

// Goes by getEnergyInputSide as canConnectElectricWire does; the two have to name the same face.
uint8_t MEngineeringTable::getElectricWireSides() {
    return getEnergyInputSide().mask();
}

Side MEngineeringTable::getDataInputSide() {
    return Side::Bottom;
}

// Verbs must match exactly, and others change nothing. "TurnOff" also costs the current item its
// progress, since the next cycle() then runs down to the reset.
void MEngineeringTable::onDataInputVerb(const std::string& verb) {
    if (verb == "TurnOn")
        switchedOn = true;
    else if (verb == "TurnOff")
        switchedOn = false;
    else
        Log::warn(formatString("MEngineeringTable::onDataInputVerb(): received an unknown verb '$+'", verb));
}

void MEngineeringTable::onItemStackEntering(Side, ItemStack& stack) {
    inputStore->insertStack(stack);
}

bool MEngineeringTable::canConnectExtractor(Side) {
    return true;
}
