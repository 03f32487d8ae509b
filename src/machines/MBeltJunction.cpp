/*
 * Routes a stack in three stages: getItemStats finds the counters of its kind, chooseOutput picks
 * an output from the rules and those counters, and onItemStackEntering puts the stack on a belt
 * and raises a counter. The raised counter feeds the interval tests for the next stack of that
 * kind. Rule edits and counted stacks raise separate update counters. The saved state holds rules
 * and statistics, while a configuration carries the rules alone.
 */
#include "machines/MBeltJunction.h"

#include <utility>

#include "World/Belt.h"
#include "World/LocalWorld.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/Vec.h"
#include "machines/MachineConfig.h"
#include "machines/components/BeltComponent.h"
#include "machines/components/DataCableComponent.h"
#include "serial/SerialContainers.h"

MBeltJunction::MBeltJunction(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<BeltComponent>();
    attach<DataCableComponent>();
}

MBeltJunction::~MBeltJunction() = default;

void MBeltJunction::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, rules, stats);
}

void MBeltJunction::deserializeState(const uint8_t* data, size_t length) {
    // Decoded into a local list first, so a list that does not read leaves the present rules as
    // they are.
    std::vector<Rule> readRules;
    size_t used = deserialize(data, length, readRules);
    if (used == 0) return;
    if (readRules.size() > maxRules) {
        Log::warn(formatString("Belt junction at $+: the saved state holds $+ rules (at most $+); starting from the "
                               "defaults.",
                               getPosition(), readRules.size(), maxRules));
        rules.clear();
        stats = Stats();
        return;
    }
    rules = std::move(readRules);
    // The statistics begin where the rules ended, so the bytes used move the start and shorten the
    // length.
    deserialize(data + used, length - used, stats);
}

void MBeltJunction::saveMainConfig(MachineConfig& config) {
    config.blockName = "main:beltJunction";
    config.displayName = "Belt Junction";
    serializeInto(config.componentConfigs[std::string()], rules);
}

void MBeltJunction::loadMainConfig(const MachineConfig& config, bool) {
    auto own = config.componentConfigs.find(std::string());
    if (own == config.componentConfigs.end()) return;
    std::vector<Rule> read;
    // A configuration that does not read, or holds too many rules, changes nothing.
    if (deserialize(own->second.data(), own->second.size(), read) == 0 || read.size() > maxRules) return;
    // The statistics stay, so the intervals of the new rules go on from the stacks already
    // counted.
    rules = std::move(read);
    ++ruleUpdateCounter;
}

void MBeltJunction::addRule() {
    if (rules.size() < maxRules) rules.emplace_back();
    ++ruleUpdateCounter;
}

void MBeltJunction::deleteRule(uint32_t index) {
    if (index >= rules.size()) return;
    rules.erase(rules.begin() + index);
    ++ruleUpdateCounter;
}

// The order of the rules matters, because chooseOutput stops at the first one that applies.
void MBeltJunction::swapRules(uint32_t a, uint32_t b) {
    if (a >= rules.size() || b >= rules.size()) return;
    std::swap(rules[a], rules[b]);
    ++ruleUpdateCounter;
}

void MBeltJunction::setRuleControlChannel(uint32_t index, std::optional<DataLink::Channel> channel) {
    if (index >= rules.size()) return;
    rules[index].controlChannel = channel;
    ++ruleUpdateCounter;
}

void MBeltJunction::setRuleInterval(uint32_t index, uint32_t interval) {
    if (index >= rules.size()) return;
    rules[index].interval = interval;
    ++ruleUpdateCounter;
}

void MBeltJunction::setRuleOutputBelt(uint32_t index, OutputBelt output) {
    if (index >= rules.size()) return;
    rules[index].outputBelt = output;
    ++ruleUpdateCounter;
}

void MBeltJunction::setRuleRefStack(uint32_t index, const ItemStack& stack) {
    if (index >= rules.size()) return;
    rules[index].refStack = stack;
    ++ruleUpdateCounter;
}

// Kinds are matched by whether the stacks merge, and an unknown kind gets a new entry with zero
// counters. The reference points into the vector, so it must not be used after another entry has
// been added.
MBeltJunction::ItemStats& MBeltJunction::getItemStats(const ItemStack& stack) {
    for (ItemStats& entry : stats.itemStats)
        if (entry.stack.canMergeFrom(stack)) return entry;
    return stats.itemStats.emplace_back(ItemStats{stack, 0, 0, 0});
}

MBeltJunction::OutputBelt MBeltJunction::chooseOutput(const ItemStack& stack, const ItemStats& entry) {
    DataLink::Channels inputs = getComponent<DataCableComponent>().getLastKnownInputs();
    // Counts the earlier stacks of this kind over all outputs, not per rule. With interval 3 a
    // rule can apply at 0, 3 and 6 routed, which is the first, fourth and seventh stack.
    uint64_t routed = entry.countNeg + entry.countPos + entry.countDefault;
    for (const Rule& rule : rules) {
        if (rule.controlChannel && !inputs.contains(*rule.controlChannel)) continue;
        // Raising an interval of 0 to 1 also prevents a division by zero.
        if (routed % std::max<uint32_t>(rule.interval, 1) != 0) continue;
        if (!rule.refStack.isEmpty() && !rule.refStack.canMergeFrom(stack)) continue;
        return rule.outputBelt;
    }
    return OutputBelt::Default;
}

// Asking does not advance the counters, but a kind not seen before gets its entry here.
MBeltJunction::OutputBelt MBeltJunction::getOutputBelt(const ItemStack& stack) {
    return chooseOutput(stack, getItemStats(stack));
}

Side MBeltJunction::getInputSide() const {
    // The lowest two bits limit the result to faces 0 to 3, the horizontal ones; a missing meta
    // counts as face 0.
    return Side(getOwnMeta().value_or(0) & 3);
}

// Opposite faces differ only in the lowest bit, and half the number names the axis. For input 2,
// straight on is 2 ^ 1 = 3; the other axis is 1 ^ 1 = 0, so negative leaves by face 0 and positive
// by face 1.
Side MBeltJunction::getOutputSideFor(OutputBelt output) const {
    int input = getInputSide().asNumber();
    if (output == OutputBelt::Default) return Side(input ^ 1);
    int across = (input / 2) ^ 1;
    return Side(2 * across + (output == OutputBelt::Positive ? 1 : 0));
}

void MBeltJunction::onItemStackEntering(Side side, ItemStack& stack) {
    if (stack.isEmpty() || side != getInputSide()) return;
    // Looked up before any insertion, because inserting can empty the stack and its kind could
    // then no longer be matched.
    ItemStats& entry = getItemStats(stack);
    OutputBelt output = chooseOutput(stack, entry);
    BeltComponent& belts = getComponent<BeltComponent>();
    if (std::shared_ptr<Belt> chosen = belts.getOutputBelt(getOutputSideFor(output))) chosen->tryInsertAt(0, stack);
    if (!stack.isEmpty()) {
        // From here the whole stack counts as sent straight on, even if the chosen belt took part
        // of it.
        output = OutputBelt::Default;
        if (std::shared_ptr<Belt> straight = belts.getOutputBelt(getOutputSideFor(output)))
            straight->tryInsertAt(0, stack);
    }
    // With items left over no counter moves, so the position within each interval holds until a
    // stack has gone completely.
    if (!stack.isEmpty()) return;
    ++stats.total;
    switch (output) {
    case OutputBelt::Negative: ++entry.countNeg; break;
    case OutputBelt::Positive: ++entry.countPos; break;
    case OutputBelt::Default: ++entry.countDefault; break;
    }
    ++statUpdateCounter;
}

void MBeltJunction::getBeltsBranchingFrom(Side side, std::vector<std::shared_ptr<Belt>>& belts) {
    Side input = getInputSide();
    if (side != input) return;
    BeltComponent& component = getComponent<BeltComponent>();
    for (Side face : {Side::West, Side::East, Side::South, Side::North})
        if (face != input)
            if (std::shared_ptr<Belt> belt = component.getOutputBelt(face)) belts.push_back(std::move(belt));
}

// The input face alone decides which faces are searched for belts. Its number, 0 to 3, cannot
// equal steadyBranching, so the junction continues to be asked.
std::optional<uint32_t> MBeltJunction::getBranchingKey() const {
    return static_cast<uint32_t>(getInputSide().asNumber());
}

Side MBeltJunction::getDataInputSide() {
    return Side::Bottom;
}
