#pragma once
// Joins a machine to the data cables: every step it registers the machine's
// data input and output sides, publishes the channels the machine drives,
// reads the channels on at its input and turns each change into the verbs
// of the player's input rules, once per edge.
//
// State: one byte (last inputs × 16 + outputs), one byte of registered
// sides, then the rules (u32 count; each channel byte, state byte, verb and
// 0x00). Settings: the rules alone.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "World/DataLink.h"
#include "machines/Machine.h"
#include "serial/SerialRecord.h"

class IDataMachine;

class DataCableComponent : public MachineComponent {
public:
    static const char* const tagName;
    static uint64_t compId;

    struct InputRule {
        DataLink::Channel channel = DataLink::Channel::Channel0;
        // Fires when the channel turns on (true) or off (false).
        bool destState = true;
        std::string verb;
        friend bool operator==(const InputRule&, const InputRule&) = default;
    };

    // Every rule travels in each push of a machine's panel: a bounded list
    // of bounded verbs keeps the push in one message. Panels and settings
    // from a memory chip keep to these.
    static constexpr size_t maxInputRules = 256;
    static constexpr size_t maxVerbLength = 64;

    explicit DataCableComponent(Machine& machine);
    ~DataCableComponent() override;

    Side getInputSide();
    Side getOutputSide();
    DataLink::Channels getLastKnownInputs() const { return lastKnownInputs; }
    DataLink::Channels getOutputs() const { return outputs; }
    uint8_t getConnectedSides() const { return connectedSides; }
    const std::vector<InputRule>& getInputRules() const { return inputRules; }

    void addInputRule(InputRule rule) { inputRules.push_back(std::move(rule)); }
    // An index past the end is ignored.
    void removeInputRule(uint32_t index);
    void setInputRuleChannel(uint32_t index, DataLink::Channel channel);
    void setInputRuleVerb(uint32_t index, const std::string& verb);
    void setInputRuleDestState(uint32_t index, bool destState);
    // Brings a panel's copy up to date; whether it changed.
    bool syncInputRules(std::vector<InputRule>& copy) const;

    void onPreUpdate() override;
    void onRemoving() override;
    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;
    void saveConfig(std::vector<ItemStack>& stacks, std::vector<uint8_t>& out) override;
    // Settings with more rules or a longer verb than a panel may make are
    // refused and leave the rules as they were.
    void loadConfig(const std::vector<uint8_t>& data, bool applyStacks) override;

    // The rule list form; a list that does not read leaves `rules` as it was.
    static void encodeRules(std::vector<uint8_t>& out, const std::vector<InputRule>& rules);
    static size_t decodeRules(const uint8_t* data, size_t length, std::vector<InputRule>& rules);

private:
    DataLink::Channels lastKnownInputs;
    DataLink::Channels outputs;
    uint8_t connectedSides = 0;
    std::vector<InputRule> inputRules;
    IDataMachine& dataMachine;
    // The link in front of the input side as last looked up, with that side
    // and the data wirings' build count then; looked up again once either
    // moved.
    std::shared_ptr<DataLink> inputLink;
    uint64_t inputLinkBuilds = 0;
    Side inputLinkSide{0};
};

// A rule list in panel messages, in the form of the saved state.
template <>
struct SerialCodec<std::vector<DataCableComponent::InputRule>> {
    static constexpr size_t minSize = 4;
    static void encode(std::vector<uint8_t>& out, const std::vector<DataCableComponent::InputRule>& rules) {
        DataCableComponent::encodeRules(out, rules);
    }
    static size_t decode(const uint8_t* data, size_t length, std::vector<DataCableComponent::InputRule>& rules) {
        return DataCableComponent::decodeRules(data, length, rules);
    }
};

// A rule in a remote call, field after field: the channel byte (a channel
// past the four does not read), the destination state byte (not 0: true)
// and the verb.
template <>
struct SerialCodec<DataCableComponent::InputRule> {
    static constexpr size_t minSize = 3;
    static void encode(std::vector<uint8_t>& out, const DataCableComponent::InputRule& rule) {
        serializeInto(out, rule.channel, rule.destState, rule.verb);
    }
    static size_t decode(const uint8_t* data, size_t length, DataCableComponent::InputRule& rule) {
        return deserialize(data, length, rule.channel, rule.destState, rule.verb);
    }
};
