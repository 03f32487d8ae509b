/*
 * Evaluates four configurable two-input operations on the data channels and answers from a
 * precomputed table. getActiveChannels reads just that table and the cable's last known inputs, so
 * a change to the operations has no effect until updateLookupTable runs. Loading a state or a
 * configuration passes through deserializeState, which rebuilds the table itself.
 */
#include "machines/MLogicBox.h"

#include "World/LocalWorld.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/Vec.h"
#include "machines/MachineConfig.h"
#include "machines/components/DataCableComponent.h"
#include "serial/SerialContainers.h"

// No table is built here: the default operations are all False, which the zeroed table already
// expresses.
MLogicBox::MLogicBox(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<DataCableComponent>();
}

MLogicBox::~MLogicBox() = default;

bool MLogicBox::computeOutput(bool a, Operator op, bool b) {
    switch (op) {
    case Operator::False: return false;
    case Operator::True: return true;
    case Operator::Copy: return b;
    case Operator::Not: return !b;
    case Operator::And: return a && b;
    case Operator::Or: return a || b;
    case Operator::Xor: return a != b;
    }
    // Reached when op holds a byte that names no operator.
    return false;
}

DataLink::Channels MLogicBox::computeCombinedOutput(DataLink::Channels inputs) {
    DataLink::Channels out;
    for (unsigned k = 0; k < operations.size(); ++k) {
        const Operation& operation = operations[k];
        // A table rebuild evaluates 16 input sets, so one unknown operator is logged 16 times per
        // rebuild.
        if (static_cast<uint8_t>(operation.op) > static_cast<uint8_t>(Operator::Xor))
            Log::warn(formatString("MLogicBox at $+: unrecognised operator ID '$+' (returning false as fallback)",
                                   getPosition(), static_cast<int>(operation.op)));
        if (computeOutput(inputs.contains(operation.inputA), operation.op, inputs.contains(operation.inputB)))
            out += static_cast<DataLink::Channel>(k);
    }
    return out;
}

void MLogicBox::updateLookupTable() {
    for (unsigned i = 0; i < lookupTable.size(); ++i) {
        // Byte i serves two input sets: i = 3 holds set 6 in its low half and set 7 in its high
        // half.
        uint8_t even = computeCombinedOutput(DataLink::Channels::fromRepr(static_cast<uint8_t>(2 * i))).unpack();
        uint8_t odd = computeCombinedOutput(DataLink::Channels::fromRepr(static_cast<uint8_t>(2 * i + 1))).unpack();
        lookupTable[i] = static_cast<uint8_t>((odd << 4) | (even & 15));
    }
}

DataLink::Channels MLogicBox::getActiveChannels() {
    // The mask keeps n / 2 inside the eight entries. Inputs 0 and 2 lit give n = 5: entry 2, high
    // half.
    unsigned n = getComponent<DataCableComponent>().getLastKnownInputs().unpack() & 15u;
    uint8_t entry = lookupTable[n / 2];
    return DataLink::Channels::fromRepr(static_cast<uint8_t>(n % 2 ? entry >> 4 : entry & 15));
}

void MLogicBox::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, operations);
}

void MLogicBox::deserializeState(const uint8_t* data, size_t length) {
    deserialize(data, length, operations);
    // Without this the box would go on answering for the previous operations.
    updateLookupTable();
}

void MLogicBox::saveMainConfig(MachineConfig& config) {
    config.blockName = "main:logicBox";
    config.displayName = "Logic Box";
    // Same layout as the state, so loadMainConfig can pass the bytes to deserializeState.
    serializeState(config.componentConfigs[std::string()]);
}

void MLogicBox::loadMainConfig(const MachineConfig& config, bool) {
    auto own = config.componentConfigs.find(std::string());
    if (own == config.componentConfigs.end()) {
        Log::warn(formatString("MLogicBox at $+: a configuration without the box's operations is ignored",
                               getPosition()));
        return;
    }
    deserializeState(own->second.data(), own->second.size());
}

Side MLogicBox::getDataInputSide() {
    return Side(getOwnMeta().value_or(0) % 6);
}

Side MLogicBox::getDataOutputSide() {
    return getDataInputSide().opposite();
}
