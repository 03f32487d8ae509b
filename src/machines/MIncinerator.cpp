/*
 * Empties stacks as they arrive on a belt, paying for each from its electric store, and keeps no
 * state of its own beyond its components.
 */
#include "machines/MIncinerator.h"

#include "World/LocalWorld.h"
#include "core/Sound.h"
#include "items/ItemStack.h"
#include "machines/components/BeltComponent.h"
#include "machines/components/ElectricComponent.h"

MIncinerator::MIncinerator(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<ElectricComponent>();
    attach<BeltComponent>();
}

MIncinerator::~MIncinerator() = default;

void MIncinerator::serializeState(std::vector<uint8_t>&) {}

void MIncinerator::deserializeState(const uint8_t*, size_t) {}

bool MIncinerator::canConnectElectricWire(Side side) {
    return side == Side::Bottom;
}

uint8_t MIncinerator::getElectricWireSides() {
    return Side::Bottom.mask();
}

void MIncinerator::onItemStackEntering(Side, ItemStack& stack) {
    if (stack.isEmpty()) return;
    ElectricComponent& electric = getComponent<ElectricComponent>();
    // Tops up from the wire before paying. If the energy still falls short, the stack is left
    // unchanged for the caller.
    electric.rechargeFrom(Side::Bottom, energyPerStack);
    if (!electric.tryConsume(energyPerStack)) return;
    // Overwriting the caller's stack is what destroys it, whatever its size.
    stack = ItemStack();
    getWorld().playSound(Sound::incinerate, getPosition(), glm::vec3(0.0f));
}
