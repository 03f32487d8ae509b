/*
 * Turns fuel into heat and heat into boiled water and energy. The order in update matters: water
 * and fuel come in first, then the temperature rises and falls, and the new value decides both the
 * shown meta and how much boils. Energy made in a step can so reach the battery in the same step.
 * onDeserialized corrects the water in the fluid component, so that component must be loaded
 * before it runs.
 */
#include "machines/MSteamGenerator.h"

#include <algorithm>

#include "World/LocalWorld.h"
#include "content/FuelRuleRegistry.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/Vec.h"
#include "items/IEnergyContainingItem.h"
#include "items/IFluidContainingItem.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/FluidComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "serial/SerialCodec.h"

MSteamGenerator::MSteamGenerator(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<ElectricComponent>();
    attach<FluidComponent>();
    // The rule asks for validity alone: a valid fuel worth 0 may lie in the slot, but update
    // leaves it there.
    const ItemStore::Rules fuel = ItemStore::Rules::empty ||
                                  ItemStore::Rules(ItemStore::Rules::StackPredicate(
                                      [](const ItemStack& stack) { return fuelRuleRegistry.isValidFuel(stack); }));
    const ItemStore::Rules battery = ItemStore::Rules::empty || ItemStore::Rules::itemExtends<IEnergyContainingItem>();
    const ItemStore::Rules fluidContainer =
        ItemStore::Rules::empty || ItemStore::Rules::itemExtends<IFluidContainingItem>();
    attach<ItemStorageComponent>()
        .container.withStore("fuel", 1, fuel)
        .withStore("water", 1, fluidContainer)
        .withStore("drain", 1, battery);
}

MSteamGenerator::~MSteamGenerator() = default;

Side MSteamGenerator::getFacing() {
    // The mask drops the burning bit, so meta 6 still faces side 2.
    return Side(getOwnMeta().value_or(0) & 3);
}

int MSteamGenerator::getWaterLevel() const {
    return getComponent<FluidComponent>().getFluidAmount("main:water");
}

void MSteamGenerator::update() {
    ItemContainer& container = getComponent<ItemStorageComponent>().container;
    ElectricComponent& electric = getComponent<ElectricComponent>();
    FluidComponent& tank = getComponent<FluidComponent>();
    {
        auto water = container.store("water").at(0);
        tank.refillFrom(*water);
    }
    if (fuelCurrent == 0) {
        auto fuel = container.store("fuel").at(0);
        // A fuel worth nothing is not burnt: it would vanish without heat.
        uint32_t amount = fuelRuleRegistry.getFuelAmount(*fuel);
        if (fuelRuleRegistry.isValidFuel(*fuel) && amount > 0) {
            fuelCurrent = fuelTotal = amount;
            fuel->extractOne();
        }
    }
    bool burned = false;
    if (fuelCurrent != 0) {
        // The step that lights an item already burns it, so an amount of 5 heats for 5 steps, 400
        // in total before cooling.
        --fuelCurrent;
        temperature += 80;
        burned = true;
    }
    if (temperature != 0) {
        // The loss is a hundredth, cut to a whole number, but at least 1, or a value below 100
        // would stay warm for good. Under steady burning from cold it settles at 7920: 80 more
        // makes 8000, of which 80 is lost.
        auto loss = static_cast<uint32_t>(static_cast<float>(temperature) * 0.01f);
        temperature -= std::min(temperature, std::max<uint32_t>(loss, 1));
    }
    uint8_t meta = getOwnMeta().value_or(0);
    // Facing 2 while burning gives 2 | 4 = 6.
    uint8_t shown = static_cast<uint8_t>((meta & 3) | (burned || temperature >= 1000 ? 4 : 0));
    if (shown != meta) setOwnMeta(shown, false);
    // At 7920 this asks for 7 units. The energy follows the amount really drained, so a dry tank
    // yields none; with a full store the water is still used up.
    int boiled = tank.drainFluid("main:water", static_cast<int>(temperature / 1000));
    electric.rechargeBy(boiled, energyCap);
    {
        auto drain = container.store("drain").at(0);
        electric.drainEnergyInto(*drain);
    }
}

void MSteamGenerator::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, temperature, fuelCurrent, fuelTotal);
}

void MSteamGenerator::deserializeState(const uint8_t* data, size_t length) {
    deserialize(data, length, temperature, fuelCurrent, fuelTotal);
}

void MSteamGenerator::onDeserialized() {
    if (temperature > maxTemperature || fuelCurrent > fuelTotal) {
        Log::warn(formatString("MSteamGenerator at $+: saved state out of range (temperature $+, fuel $+ of $+); "
                               "starting cold",
                               getPosition(), temperature, fuelCurrent, fuelTotal));
        temperature = fuelCurrent = fuelTotal = 0;
    }
    // The tank never holds more than its capacity, nor less than nothing.
    FluidComponent& tank = getComponent<FluidComponent>();
    int water = tank.getFluidAmount("main:water");
    if (water < 0 || water > waterCapacity) {
        Log::warn(formatString("MSteamGenerator at $+: $+ water out of range; kept within 0..$+", getPosition(), water,
                               waterCapacity));
        // The correction is a signed difference: 25000 gives −5000, and −50 gives +50.
        tank.addFluid("main:water", std::clamp(water, 0, waterCapacity) - water);
    }
}

bool MSteamGenerator::canConnectElectricWire(Side side) {
    return side == getFacing();
}

bool MSteamGenerator::canDrainEnergyFromSide(Side side) {
    return side == getFacing();
}

bool MSteamGenerator::canConnectFluidPipe(Side side) {
    return side == Side::Top;
}

int MSteamGenerator::getMaxFluidToAccept(std::optional<Side> side, const std::string& fluid) {
    // A call without a side skips this check and is limited by fluid and room alone; a tank at
    // 19500 has room for 500.
    if (side && *side != Side::Top) return 0;
    if (fluid != "main:water") return 0;
    return std::max(0, waterCapacity - getWaterLevel());
}
