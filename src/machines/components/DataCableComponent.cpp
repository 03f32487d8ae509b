/*
 * Connects a machine to data links and turns changes on their channels into verbs for the machine.
 * Before each machine update it brings the wired sides in line with the machine's data sides,
 * combines channel states with the links and compares the result with the previous step's inputs.
 * Rules whose channel has just reached their wanted state send their verb to the machine. The same
 * rule encoding serves both the saved state and the copied configuration.
 */
#include "machines/components/DataCableComponent.h"

#include "World/Chunk.h"
#include "World/DataWiring.h"
#include "World/LocalWorld.h"
#include "World/WorldGridNode.h"
#include "machines/IDataMachine.h"
#include "machines/components/MultiBlockComponent.h"
#include "serial/SerialContainers.h"

const char* const DataCableComponent::tagName = "main:dataCableComponent";
uint64_t DataCableComponent::compId = 0;

namespace {

// The stored form of an input rule, with the channel and the wanted state as one byte each.
struct RuleRecord {
    uint8_t channel = 0;
    uint8_t destState = 0;
    std::string verb;
    SERIAL_FIELDS(channel, destState, verb)
};

} // namespace

DataCableComponent::DataCableComponent(Machine& machine)
    : MachineComponent(machine), dataMachine(dynamic_cast<IDataMachine&>(machine)) {}

DataCableComponent::~DataCableComponent() = default;

Side DataCableComponent::getInputSide() {
    return dataMachine.getDataInputSide();
}

Side DataCableComponent::getOutputSide() {
    return dataMachine.getDataOutputSide();
}

// An index past the end is ignored here and in the setters below, so a stale index does no harm to
// the list.
void DataCableComponent::removeInputRule(uint32_t index) {
    if (index < inputRules.size()) inputRules.erase(inputRules.begin() + index);
}

void DataCableComponent::setInputRuleChannel(uint32_t index, DataLink::Channel channel) {
    if (index < inputRules.size()) inputRules[index].channel = channel;
}

void DataCableComponent::setInputRuleVerb(uint32_t index, const std::string& verb) {
    if (index < inputRules.size()) inputRules[index].verb = verb;
}

void DataCableComponent::setInputRuleDestState(uint32_t index, bool destState) {
    if (index < inputRules.size()) inputRules[index].destState = destState;
}

// Brings the caller's copy up to date and tells whether it differed. With equal sizes only the
// differing rules are assigned; a different size copies the whole list.
bool DataCableComponent::syncInputRules(std::vector<InputRule>& copy) const {
    if (copy.size() != inputRules.size()) {
        copy = inputRules;
        return true;
    }
    bool changed = false;
    for (size_t k = 0; k < copy.size(); ++k) {
        if (copy[k] == inputRules[k]) continue;
        copy[k] = inputRules[k];
        changed = true;
    }
    return changed;
}

namespace {

Wiring* dataWiring(WorldGridNode& node) {
    return node.getComponent<DataWiring>();
}

} // namespace

void DataCableComponent::onPreUpdate() {
    Side in = dataMachine.getDataInputSide();
    Side out = dataMachine.getDataOutputSide();
    // When input and output share a side, both masks are the same bit and the side is registered
    // once.
    uint8_t wanted = static_cast<uint8_t>(in.mask() | out.mask());
    syncWiredSides(connectedSides, wanted, dataWiring);

    outputs = dataMachine.getActiveChannels();
    // The machine's own outputs enter the input link only when both use one side; otherwise the
    // states start empty.
    DataLink::Channels states = in == out ? outputs : DataLink::Channels();
    // The link is kept between steps and looked up again when the input side moves or the count of
    // link builds has changed, since a kept link may then be outdated.
    if (!inputLink || in != inputLinkSide || DataWiring::getLinkBuilds() != inputLinkBuilds) {
        inputLink = DataLink::get(machine, in);
        // Read after the look-up, which may have built the links.
        inputLinkBuilds = DataWiring::getLinkBuilds();
        inputLinkSide = in;
    }
    inputLink->combineStates(states);
    // A multi-block casing can bring a second link, whose states are combined with those of the
    // input link.
    if (MultiBlockComponent* multiBlock = machine.tryGetComponent<MultiBlockComponent>())
        if (std::shared_ptr<DataLink> link = multiBlock->getDataLink()) link->combineStates(states);

    for (const InputRule& rule : inputRules) {
        bool was = lastKnownInputs.contains(rule.channel), now = states.contains(rule.channel);
        // A rule fires on the change, not on the level: with destState true, a channel going from
        // off to on sends the verb once, and staying on sends nothing more.
        if (was != now && now == rule.destState) dataMachine.onDataInputVerb(rule.verb);
    }
    // Stored after the loop, so that every rule compares against the same earlier inputs.
    lastKnownInputs = states;
}

void DataCableComponent::onRemoving() {
    // Lets go of the link before the sides are withdrawn from the wiring.
    inputLink.reset();
    withdrawWiredSides(connectedSides, dataWiring);
}

void DataCableComponent::encodeRules(std::vector<uint8_t>& out, const std::vector<InputRule>& rules) {
    std::vector<RuleRecord> records;
    records.reserve(rules.size());
    for (const InputRule& rule : rules)
        records.push_back({static_cast<uint8_t>(rule.channel), static_cast<uint8_t>(rule.destState ? 1 : 0), rule.verb});
    serializeInto(out, records);
}

// Returns the bytes used, or 0 with the caller's rules left as they were.
size_t DataCableComponent::decodeRules(const uint8_t* data, size_t length, std::vector<InputRule>& rules) {
    std::vector<RuleRecord> records;
    size_t used = deserialize(data, length, records);
    if (used == 0) return 0;
    std::vector<InputRule> read;
    read.reserve(records.size());
    for (RuleRecord& record : records)
        // Only four channels exist: the low two bits name one.
        read.push_back({static_cast<DataLink::Channel>(record.channel & 3), record.destState != 0,
                        std::move(record.verb)});
    rules = std::move(read);
    return used;
}

void DataCableComponent::serializeState(std::vector<uint8_t>& out) {
    // Inputs take the high four bits and outputs the low four: inputs 3 and outputs 5 give 53,
    // which loading splits into 53 / 16 = 3 and 53 % 16 = 5.
    out.push_back(static_cast<uint8_t>(lastKnownInputs.unpack() * 16 + outputs.unpack()));
    out.push_back(connectedSides);
    encodeRules(out, inputRules);
}

void DataCableComponent::deserializeState(const uint8_t* data, size_t length) {
    // An empty state counts as 0, which clears both channel sets, while the sides and rules keep
    // their values.
    uint8_t b = length >= 1 ? data[0] : 0;
    if (length >= 2) {
        // This mask is what the next onPreUpdate takes as already registered, so only sides that
        // differ from it are changed.
        connectedSides = data[1];
        decodeRules(data + 2, length - 2, inputRules);
    }
    lastKnownInputs = DataLink::Channels::fromRepr(static_cast<uint8_t>(b / 16));
    outputs = DataLink::Channels::fromRepr(static_cast<uint8_t>(b % 16));
}

void DataCableComponent::saveConfig(std::vector<ItemStack>&, std::vector<uint8_t>& out) {
    encodeRules(out, inputRules);
}

// Takes all the rules or none: unreadable bytes, too many rules or one overlong verb leave the
// present rules in place.
void DataCableComponent::loadConfig(const std::vector<uint8_t>& data, bool) {
    std::vector<InputRule> read;
    if (decodeRules(data.data(), data.size(), read) == 0 || read.size() > maxInputRules) return;
    for (const InputRule& rule : read)
        if (rule.verb.size() > maxVerbLength) return;
    inputRules = std::move(read);
}
