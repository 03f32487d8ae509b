/*
 * Takes one kind of fluid at a time from one network into a small buffer and hands it to the
 * network opposite. update runs the powered path, while pumpIn and pumpOut also work when called
 * from outside and share its buffer. The sides are worked out from the block's meta value on every
 * call. The saved state is checked after loading; the copied configuration carries just the
 * settings.
 */
#include "machines/MPump.h"

#include "World/FluidLink.h"
#include "World/LocalWorld.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/Vec.h"
#include "machines/MachineConfig.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/FluidComponent.h"
#include "serial/SerialContainers.h"

MPump::MPump(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<ElectricComponent>();
    attach<FluidComponent>();
}

MPump::~MPump() = default;

Side MPump::getInputSide() {
    // Without a meta value 0 counts, which gives side 4; meta 2 gives (2 + 4) % 6 = 0.
    return Side((getOwnMeta().value_or(0) + 4) % 6);
}

Side MPump::getOutputSide() {
    return getInputSide().opposite();
}

Side MPump::getElectricInputSide() {
    Side input = getInputSide();
    // The fluid runs straight through, so a vertical pump has its pipes at Bottom and Top and
    // takes power from North; in the other directions Bottom is free.
    return input == Side::Bottom || input == Side::Top ? Side::North : Side::Bottom;
}

bool MPump::pumpIn() {
    std::shared_ptr<FluidLink> link = FluidLink::get(*this, getInputSide());
    std::optional<std::string> fluid = fluidToPump ? fluidToPump : link->getDefaultFluid();
    if (!fluid) return false;
    // The name is set before the pull, so it may stand with an amount of 0 until update clears it.
    if (bufferedFluid.empty()) bufferedFluid = *fluid;
    // Another fluid waits until the old one is gone. The amount test also guards the unsigned
    // subtraction below: rate 1000 and amount 300 ask for 700, but an amount above the rate would
    // wrap.
    if (bufferedFluid != *fluid || bufferedAmount >= pumpingRate) return false;
    int came = link->pullFluid(bufferedFluid, static_cast<int>(pumpingRate - bufferedAmount));
    if (came <= 0) return false;
    bufferedAmount += static_cast<uint32_t>(came);
    return true;
}

bool MPump::pumpOut() {
    if (bufferedFluid.empty() || bufferedAmount == 0) return false;
    int taken = FluidLink::get(*this, getOutputSide())->pushFluid(bufferedFluid, static_cast<int>(bufferedAmount));
    if (taken <= 0) return false;
    bufferedAmount -= static_cast<uint32_t>(taken);
    return true;
}

bool MPump::pump() {
    // Both results are stored first; joining the calls with || would skip the push whenever the
    // pull succeeded. Pulling first lets fluid leave in the step it arrived.
    bool in = pumpIn();
    bool out = pumpOut();
    return in || out;
}

void MPump::update() {
    if (switchedOn) {
        ElectricComponent& electric = getComponent<ElectricComponent>();
        electric.rechargeFrom(getElectricInputSide(), 1);
        // Energy is spent only in steps that move fluid.
        if (electric.tryConsume(1) && !pump()) electric.addEnergy(1);
    }
    // Runs with the switch off too, so that a buffer emptied by hand can take another fluid.
    if (bufferedAmount == 0) bufferedFluid.clear();
}

void MPump::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, bufferedFluid, pumpingRate, bufferedAmount, switchedOn, fluidToPump);
}

void MPump::deserializeState(const uint8_t* data, size_t length) {
    deserialize(data, length, bufferedFluid, pumpingRate, bufferedAmount, switchedOn, fluidToPump);
}

void MPump::onDeserialized() {
    // A rate the panel cannot set, a buffer over it or an amount without a
    // fluid cannot come from play (and a rate over 2^31 would wrap the
    // amounts handed to the networks): the pump starts as built.
    bool rateOk = pumpingRate >= minPumpingRate && pumpingRate <= maxPumpingRate;
    bool bufferOk = bufferedAmount <= pumpingRate && (bufferedAmount == 0 || !bufferedFluid.empty());
    if (rateOk && bufferOk) return;
    Log::warn(formatString("MPump at $+: saved state out of range (rate $+, buffer $+ of '$+'); starting from the "
                           "defaults",
                           getPosition(), pumpingRate, bufferedAmount, bufferedFluid));
    bufferedFluid.clear();
    pumpingRate = 1000;
    bufferedAmount = 0;
    switchedOn = false;
    fluidToPump.reset();
}

void MPump::saveMainConfig(MachineConfig& config) {
    config.blockName = "main:pump";
    config.displayName = "Pump";
    // The buffer stays out, or copying the settings would copy fluid.
    serializeInto(config.componentConfigs[std::string()], pumpingRate, switchedOn, fluidToPump);
}

void MPump::loadMainConfig(const MachineConfig& config, bool) {
    auto own = config.componentConfigs.find(std::string());
    if (own == config.componentConfigs.end()) {
        Log::warn(formatString("MPump at $+: a configuration without the pump's settings is ignored", getPosition()));
        return;
    }
    // Decoding goes into copies, so that the rate can be checked before it replaces the pump's
    // own. A rejected rate does not hold back the switch and the fluid.
    uint32_t rate = pumpingRate;
    bool on = switchedOn;
    std::optional<std::string> fluid = fluidToPump;
    deserialize(own->second.data(), own->second.size(), rate, on, fluid);
    // A rate the panel cannot set keeps the pump's own.
    if (rate >= minPumpingRate && rate <= maxPumpingRate) pumpingRate = rate;
    else Log::warn(formatString("MPump at $+: configured rate $+ out of range; kept $+", getPosition(), rate, pumpingRate));
    switchedOn = on;
    fluidToPump = std::move(fluid);
}

bool MPump::canConnectElectricWire(Side side) {
    return side == getElectricInputSide();
}

bool MPump::canConnectFluidPipe(Side side) {
    return side == getInputSide() || side == getOutputSide();
}
