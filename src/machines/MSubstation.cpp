/*
 * Keeps a large energy store, measures its flow and compares it with a condition per data channel.
 * update does the accounting around its own charging; what leaves between two calls shows up as a
 * difference at the start of the next. The conditions are tested when the channels are asked for,
 * against the energy held then.
 */
#include "machines/MSubstation.h"

#include <algorithm>

#include "World/ElectricLink.h"
#include "World/LocalWorld.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/Vec.h"
#include "items/IEnergyContainingItem.h"
#include "machines/MachineConfig.h"
#include "machines/components/DataCableComponent.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "machines/components/MultiBlockComponent.h"
#include "serial/SerialContainers.h"

MSubstation::MSubstation(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<ElectricComponent>();
    attach<MultiBlockComponent>();
    attach<DataCableComponent>();
    const ItemStore::Rules battery = ItemStore::Rules::empty || ItemStore::Rules::itemExtends<IEnergyContainingItem>();
    attach<ItemStorageComponent>().container.withStore("supply", 1, battery).withStore("drain", 1, battery);
}

MSubstation::~MSubstation() = default;

int MSubstation::fillLevel(int energy) {
    // 64-bit: energy × 3 overflows 32 bits for stores over 715,827,882; a
    // store outside the capacity shows the nearest level.
    int64_t level = int64_t(energy) * 3 / capacity;
    // Whole thirds count: 666,666 gives level 0, 666,667 gives 1, and 3 takes the full 2,000,000.
    return static_cast<int>(std::clamp<int64_t>(level, 0, 3));
}

void MSubstation::update() {
    ElectricComponent& electric = getComponent<ElectricComponent>();
    ItemContainer& container = getComponent<ItemStorageComponent>().container;
    uint8_t meta = getOwnMeta().value_or(0);
    int32_t before = electric.getEnergy();
    // From 1000 after charging, 100 to the drain battery and 50 to the wires leave 850, so 150
    // went out. The first step after loading has nothing to compare with, and the loaded figure
    // stays.
    if (lastEnergy) stats.powerOut = *lastEnergy - before;
    {
        auto supply = container.store("supply").at(0);
        electric.rechargeFrom(*supply, capacity);
    }
    electric.rechargeFrom(getComponent<MultiBlockComponent>().getEnergyInput(), capacity);
    // Taken after charging but before the drain battery, so that what this battery gets counts as
    // outflow in the next step.
    lastEnergy = electric.getEnergy();
    stats.powerIn = electric.getEnergy() - before;
    {
        auto drain = container.store("drain").at(0);
        electric.drainEnergyInto(*drain);
    }
    // Low bits of 1 with level 2 give 1 | 8 = 9.
    uint8_t shown = static_cast<uint8_t>((meta & 3) | (fillLevel(electric.getEnergy()) << 2));
    if (shown != meta) setOwnMeta(shown, false);
}

bool MSubstation::isConditionTrue(const Condition& condition) const {
    int energy = getComponent<ElectricComponent>().getEnergy();
    // Both comparisons are strict: at exactly the value neither holds.
    switch (condition.op) {
    case Operator::Below: return energy < condition.value;
    case Operator::Above: return energy > condition.value;
    default: return false;
    }
}

DataLink::Channels MSubstation::getActiveChannels() {
    DataLink::Channels lit;
    for (const auto& [channel, condition] : channelConditions)
        if (isConditionTrue(condition)) lit += channel;
    return lit;
}

void MSubstation::setCondition(DataLink::Channel channel, Operator op, int32_t value) {
    // Replaces the channel's earlier condition; None leaves an entry that lights nothing.
    channelConditions[channel] = {op, value};
    ++channelUpdateCounter;
}

void MSubstation::serializeState(std::vector<uint8_t>& out) {
    // The statistics go in a byte vector of their own, so that they may grow.
    std::vector<uint8_t> statsBytes = serialize(stats.powerIn, stats.powerOut);
    serializeInto(out, channelConditions, statsBytes);
}

void MSubstation::deserializeState(const uint8_t* data, size_t length) {
    // The conditions merge into those held; the statistics as far as their vector reaches.
    std::vector<uint8_t> statsBytes;
    deserialize(data, length, channelConditions, statsBytes);
    if (statsBytes.size() >= 4) deserialize(statsBytes.data(), 4, stats.powerIn);
    // powerOut lies in bytes 4 to 7; a shorter vector leaves the held value as it is.
    if (statsBytes.size() >= 8) deserialize(statsBytes.data() + 4, 4, stats.powerOut);
}

void MSubstation::onDeserialized() {
    // A store outside 0 to the capacity cannot come from play; the energy
    // beyond the capacity would be handed out of nothing.
    ElectricComponent& electric = getComponent<ElectricComponent>();
    int energy = electric.getEnergy();
    if (energy < 0 || energy > capacity) {
        Log::warn(formatString("MSubstation at $+: stored energy $+ out of range; clamped to 0..$+", getPosition(),
                               energy, capacity));
        // A store of 2,500,000 gives a correction of −500,000, and −10 one of +10.
        electric.addEnergy(std::clamp(energy, 0, capacity) - energy);
    }
}

void MSubstation::saveMainConfig(MachineConfig& config) {
    config.blockName = "main:substation";
    config.displayName = "Substation";
    serializeInto(config.componentConfigs[std::string()], channelConditions);
}

void MSubstation::loadMainConfig(const MachineConfig& config, bool) {
    auto own = config.componentConfigs.find(std::string());
    if (own == config.componentConfigs.end()) {
        Log::warn(formatString("MSubstation at $+: a configuration without the conditions is ignored", getPosition()));
        return;
    }
    // Merges as on loading a state: a channel that the configuration does not name keeps its
    // condition. The counter rises afterwards, so a reader comparing it notices the change.
    deserialize(own->second.data(), own->second.size(), channelConditions);
    ++channelUpdateCounter;
}

bool MSubstation::canConnectElectricWire(Side) {
    return true;
}

bool MSubstation::canDrainEnergyFromSide(Side) {
    return true;
}

Side MSubstation::getDataInputSide() {
    return Side::Top;
}
