/*
 * Holds a small energy store that a crank turn fills and the network drains through the bottom
 * face alone. The achievement hangs on the draining, so cranking without a consumer does not grant
 * it.
 */
#include "machines/MDynamo.h"

#include "machines/components/AttributionComponent.h"
#include "machines/components/ElectricComponent.h"
#include "progression/ElectronicsMilestone.h"

MDynamo::MDynamo(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<AttributionComponent>();
    attach<ElectricComponent>();
}

MDynamo::~MDynamo() = default;

void MDynamo::serializeState(std::vector<uint8_t>&) {}

void MDynamo::deserializeState(const uint8_t*, size_t) {}

bool MDynamo::canConnectElectricWire(Side side) {
    return side == Side::Bottom;
}

uint8_t MDynamo::getElectricWireSides() {
    return Side::Bottom.mask();
}

bool MDynamo::canDrainEnergyFromSide(Side side) {
    return side == Side::Bottom;
}

void MDynamo::onEnergyDrained(int) {
    getComponent<AttributionComponent>().grantAchievementFor(AttributionComponent::placedKey, ElectronicsMilestone::ID,
                                                             17);
}

void MDynamo::recharge() {
    // Amount and limit are the same 5, so turns do not add up: a store holding 3 gains 2, a full
    // one nothing.
    getComponent<ElectricComponent>().rechargeBy(energyPerCrank, energyPerCrank);
}
