/*
 * Keeps a machine's energy as one integer and moves it between the machine, its items and the
 * electric network. Recharging asks a source for no more than the gap up to the caller's cap,
 * while draining is limited by what the store holds. The pre-update step brings the mask of
 * connected sides in line with what the machine reports, and recharging by side relies on that
 * mask, so a side gives nothing until it is registered.
 */
#include "machines/components/ElectricComponent.h"

#include <algorithm>
#include <utility>

#include "World/Chunk.h"
#include "World/ElectricLink.h"
#include "World/ElectricWiring.h"
#include "World/LocalWorld.h"
#include "World/WorldGridNode.h"
#include "items/IEnergyContainingItem.h"
#include "items/ItemStack.h"
#include "machines/IElectricMachine.h"
#include "serial/SerialCodec.h"

const char* const ElectricComponent::tagName = "main:electricComponent";
uint64_t ElectricComponent::compId = 0;

// The reference cast throws std::bad_cast when the machine does not implement IElectricMachine, so
// the member is bound for the component's whole life.
ElectricComponent::ElectricComponent(Machine& machine)
    : MachineComponent(machine), electricMachine(dynamic_cast<IElectricMachine&>(machine)) {}

ElectricComponent::~ElectricComponent() = default;

bool ElectricComponent::tryConsume(int amount) {
    if (energy < amount) return false;
    energy -= amount;
    return true;
}

int ElectricComponent::drainEnergy(int amount) {
    int taken = std::min(energy, amount);
    if (taken == 0) return 0;
    energy -= taken;
    // Called after the subtraction, so a machine that reads its energy in the callback sees the
    // lowered value.
    electricMachine.onEnergyDrained(taken);
    return taken;
}

int ElectricComponent::drainEnergyFromSide(Side side, int amount) {
    if (!electricMachine.canDrainEnergyFromSide(side)) return 0;
    return drainEnergy(amount);
}

IEnergyContainingItem* ElectricComponent::energyItemOf(const ItemStack& stack) {
    Item* item = stack.getItem();
    if (item == asked[0].item) return asked[0].energyItem;
    // A miss overwrites the older slot, and the swap then puts the answer first. With kinds A and
    // B asked in turn, both stay cached and no cast runs; a third kind C replaces whichever was
    // asked less recently.
    if (item != asked[1].item) asked[1] = {item, dynamic_cast<IEnergyContainingItem*>(item)};
    std::swap(asked[0], asked[1]);
    return asked[0].energyItem;
}

void ElectricComponent::drainEnergyInto(ItemStack& stack) {
    if (energy == 0 || stack.isEmpty()) return;
    auto* item = energyItemOf(stack);
    if (!item) return;
    energy -= item->pushEnergy(stack, energy);
}

void ElectricComponent::rechargeBy(int amount, int cap) {
    // The sum is made in 64 bits: 2,000,000,000 + 2,000,000,000 would overflow an int, but here it
    // is cut to the cap before narrowing.
    if (energy < cap) energy = static_cast<int32_t>(std::min<int64_t>(cap, int64_t(energy) + amount));
}

void ElectricComponent::rechargeFrom(ItemStack& stack, int cap) {
    if (energy >= cap || stack.isEmpty()) return;
    auto* item = energyItemOf(stack);
    if (item) energy += item->pullEnergy(stack, cap - energy);
}

void ElectricComponent::rechargeFrom(const std::shared_ptr<ElectricLink>& link, int cap) {
    if (energy < cap && link) energy += link->drainEnergy(cap - energy);
}

void ElectricComponent::rechargeFrom(Side side, int cap) {
    if (!(connectedSides & side.mask()) || energy >= cap) return;
    if (std::shared_ptr<ElectricLink> link = ElectricLink::get(machine, side)) energy += link->drainEnergy(cap - energy);
}

namespace {

Wiring* electricWiring(WorldGridNode& node) {
    return node.getComponent<ElectricWiring>();
}

} // namespace

void ElectricComponent::onPreUpdate() {
    syncWiredSides(connectedSides, electricMachine.getElectricWireSides(), electricWiring);
}

void ElectricComponent::onRemoving() {
    withdrawWiredSides(connectedSides, electricWiring);
}

void ElectricComponent::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, energy, connectedSides);
}

void ElectricComponent::deserializeState(const uint8_t* data, size_t length) {
    if (length < 4) return;
    deserialize(data, length, energy);
    // Four bytes hold the energy alone; the side mask then keeps its present value.
    if (length > 4) connectedSides = data[4];
}
