#pragma once
// Passes items from belts on to other belts by the player's routing. The
// block meta is the input face; stacks leave straight on (the face opposite)
// or to either side, by the first rule that applies, and are counted per
// item kind. No per-step work.
//
// State: the rules (u32 count, then each rule), then the statistics (u32
// count of item entries, each a stack and three u64 counters, then the u64
// total). A state whose rule list is longer than 32 is logged and the
// junction starts from its defaults.
#include <cstdint>
#include <optional>

#include "World/DataLink.h"
#include "items/ItemStack.h"
#include "machines/IBeltMachine.h"
#include "machines/IDataMachine.h"
#include "machines/Machine.h"
#include "serial/SerialRecord.h"

class MBeltJunction : public Machine, public IBeltMachine, public IDataMachine {
public:
    // The side belts (negative and positive along the other axis) and straight on.
    enum class OutputBelt : uint8_t { Negative = 0, Positive = 1, Default = 2 };
    // Sends every interval-th stack of its kind that `refStack` merges (an
    // empty one merges all) to `outputBelt`, while its channel, if any, is on.
    // An interval of 0 counts as 1.
    struct Rule {
        std::optional<DataLink::Channel> controlChannel;
        uint32_t interval = 1;
        ItemStack refStack;
        OutputBelt outputBelt = OutputBelt::Default;
        bool operator==(const Rule&) const = default;
        SERIAL_FIELDS(controlChannel, interval, refStack, outputBelt)
    };
    // Stacks of one kind sent to each output.
    struct ItemStats {
        ItemStack stack;
        uint64_t countNeg = 0;
        uint64_t countPos = 0;
        uint64_t countDefault = 0;
        bool operator==(const ItemStats&) const = default;
        SERIAL_FIELDS(stack, countNeg, countPos, countDefault)
    };
    struct Stats {
        std::vector<ItemStats> itemStats;
        uint64_t total = 0;
        bool operator==(const Stats&) const = default;
        SERIAL_FIELDS(itemStats, total)
    };

    static constexpr size_t maxRules = 32;

    MBeltJunction(LocalWorld& world, const Position& position);
    ~MBeltJunction() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;
    // Block "main:beltJunction", the rules under the own key.
    void saveMainConfig(MachineConfig& config) override;
    void loadMainConfig(const MachineConfig& config, bool applyStacks) override;

    // Rule editing; an index out of range makes the call do nothing.
    void addRule();
    void deleteRule(uint32_t index);
    void swapRules(uint32_t a, uint32_t b);
    void setRuleControlChannel(uint32_t index, std::optional<DataLink::Channel> channel);
    void setRuleInterval(uint32_t index, uint32_t interval);
    void setRuleOutputBelt(uint32_t index, OutputBelt output);
    void setRuleRefStack(uint32_t index, const ItemStack& stack);

    std::vector<Rule> getRules() const { return rules; }
    uint32_t getRuleUpdateCounter() const { return ruleUpdateCounter; }
    const Stats& getStats() const { return stats; }
    uint32_t getStatUpdateCounter() const { return statUpdateCounter; }

    // The output the first applying rule picks for the stack (Default when none).
    OutputBelt getOutputBelt(const ItemStack& stack);
    // The face through which an output leaves, from the input face in the meta.
    Side getOutputSideFor(OutputBelt output) const;
    Side getInputSide() const;

    // Only through the input face: onto the chosen belt's start, the rest
    // straight on; counted when all of it left.
    void onItemStackEntering(Side side, ItemStack& stack) override;
    // Through the input face: the output belts of the three other
    // horizontal faces, in side order.
    void getBeltsBranchingFrom(Side side, std::vector<std::shared_ptr<Belt>>& belts) override;
    // The face the branching depends on.
    std::optional<uint32_t> getBranchingKey() const override;

    Side getDataInputSide() override;

private:
    ItemStats& getItemStats(const ItemStack& stack);
    OutputBelt chooseOutput(const ItemStack& stack, const ItemStats& entry);

    std::vector<Rule> rules;
    uint32_t ruleUpdateCounter = 0;
    Stats stats;
    uint32_t statUpdateCounter = 0;
};

// One byte; a value that names no output fails to decode.
template<>
struct SerialCodec<MBeltJunction::OutputBelt> : BoundedEnumSerialCodec<MBeltJunction::OutputBelt, 2> {};
