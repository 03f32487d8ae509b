/*
 * Turns the world time into four on/off signals, provided there is power. update handles the
 * energy alone; getActiveChannels keeps no phase but derives the signals from the world time, so
 * equal periods switch together and loading does not shift them. State and configuration share one
 * byte layout, so a change to serializeState also changes saved configurations.
 */
#include "machines/MQuartzClock.h"

#include <limits>

#include "World/LocalWorld.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/Vec.h"
#include "items/IEnergyContainingItem.h"
#include "machines/MachineConfig.h"
#include "machines/components/DataCableComponent.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "serial/SerialContainers.h"

namespace mquartzclock_detail {
constexpr int energyCap = 1000;
constexpr int energyPerStep = 4;
} // namespace mquartzclock_detail

MQuartzClock::MQuartzClock(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<ElectricComponent>();
    attach<DataCableComponent>();
    const ItemStore::Rules battery = ItemStore::Rules::empty || ItemStore::Rules::itemExtends<IEnergyContainingItem>();
    attach<ItemStorageComponent>().container.withStore("recharge", 1, battery);
}

MQuartzClock::~MQuartzClock() = default;

void MQuartzClock::update() {
    using namespace mquartzclock_detail;
    ElectricComponent& electric = getComponent<ElectricComponent>();
    {
        auto slot = getComponent<ItemStorageComponent>().container.store("recharge").at(0);
        // The battery is asked before the wire, so the wire fills what is left up to the cap. A
        // full store of 1000 lasts 250 steps at 4 a step.
        electric.rechargeFrom(*slot, energyCap);
    }
    electric.rechargeFrom(Side::Bottom, energyCap);
    if (electric.getEnergy() >= energyPerStep) electric.drainEnergy(energyPerStep);
}

bool MQuartzClock::isLitAt(uint64_t period, uint64_t worldTime) {
    // This also keeps the remainder below from dividing by zero.
    if (period == 0) return false;
    // A cycle longer than the counter can hold: the time is within its first
    // cycle (2 × period would wrap, and at 2^63 become 0).
    if (period > std::numeric_limits<uint64_t>::max() / 2) return worldTime < period;
    // With a period of 20 a cycle is 40 steps: time 50 falls on step 10 and is lit, time 70 on
    // step 30 and is dark.
    return worldTime % (2 * period) < period;
}

DataLink::Channels MQuartzClock::getActiveChannels() {
    DataLink::Channels lit;
    // The same threshold as in update: a store of 4 still lights, but the next drain leaves 0 and
    // the channels go dark unless it was recharged.
    if (getComponent<ElectricComponent>().getEnergy() < mquartzclock_detail::energyPerStep) return lit;
    uint64_t time = getWorld().getWorldTime();
    for (unsigned k = 0; k < periods.size(); ++k)
        if (isLitAt(periods[k], time)) lit += static_cast<DataLink::Channel>(k);
    return lit;
}

void MQuartzClock::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, periods);
}

void MQuartzClock::deserializeState(const uint8_t* data, size_t length) {
    // As far as the bytes reach.
    deserialize(data, length, periods[0], periods[1], periods[2], periods[3]);
}

void MQuartzClock::saveMainConfig(MachineConfig& config) {
    config.blockName = "main:quartzClock";
    config.displayName = "Quartz clock";
    serializeState(config.componentConfigs[std::string()]);
}

void MQuartzClock::loadMainConfig(const MachineConfig& config, bool) {
    auto own = config.componentConfigs.find(std::string());
    if (own == config.componentConfigs.end()) {
        Log::warn(formatString("MQuartzClock at $+: a configuration without the clock's settings is ignored",
                               getPosition()));
        return;
    }
    // Writes straight into the periods without a range check, as isLitAt has an answer for every
    // 64-bit value.
    deserializeState(own->second.data(), own->second.size());
}

bool MQuartzClock::canConnectElectricWire(Side side) {
    return side == Side::Bottom;
}

Side MQuartzClock::getDataInputSide() {
    return Side(getOwnMeta().value_or(0) % 6);
}
