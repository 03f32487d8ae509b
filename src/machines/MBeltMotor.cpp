/*
 * Pushes the belt leaving through the motor's facing and mirrors the outcome in the block's meta.
 * update() reads the meta, has BeltMotorComponent advance the output belt, then writes the meta
 * back if it changed. Stacks handed over by other belts go straight onto that same output belt, so
 * the motor holds no items and its saved state is empty.
 */
#include "machines/MBeltMotor.h"

#include "World/Belt.h"
#include "World/LocalWorld.h"
#include "machines/components/AttributionComponent.h"
#include "machines/components/BeltComponent.h"
#include "machines/components/BeltMotorComponent.h"
#include "machines/components/ElectricComponent.h"
#include "progression/IndustrialRevolutionMilestone.h"

MBeltMotor::MBeltMotor(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<ElectricComponent>();
    attach<BeltComponent>();
    attach<BeltMotorComponent>();
    attach<AttributionComponent>();
    setPrefetchesHeld();
}

void MBeltMotor::prefetchHeld() const {
    getComponent<BeltMotorComponent>().prefetchLists();
}

MBeltMotor::~MBeltMotor() = default;

void MBeltMotor::update() {
    getComponent<BeltMotorComponent>().prefetchWalk();
    uint8_t meta = getOwnMeta().value_or(0);
    Side facing(meta & 3);
    const std::shared_ptr<Belt>& belt = getComponent<BeltComponent>().getOutputBelt(facing);
    // Built afresh from the facing each step, so the frame and paid bits fall to 0 without a belt.
    // Facing 2, a paid advance and belt tick 7 give 2 + 16 + 12 = 30.
    int next = facing.asNumber();
    if (belt && getComponent<BeltMotorComponent>().tryAdvance(belt)) {
        getComponent<AttributionComponent>().grantAchievementFor(AttributionComponent::placedKey,
                                                                 IndustrialRevolutionMilestone::ID, 4);
        next += 16;
    }
    if (belt) next |= static_cast<int>((belt->tick & 3) * 4);
    if (next != meta) setOwnMeta(static_cast<uint8_t>(next), false);
}

void MBeltMotor::serializeState(std::vector<uint8_t>&) {}

void MBeltMotor::deserializeState(const uint8_t*, size_t) {}

bool MBeltMotor::canConnectElectricWire(Side side) {
    return side == Side::Bottom;
}

uint8_t MBeltMotor::getElectricWireSides() {
    return Side::Bottom.mask();
}

void MBeltMotor::onItemStackEntering(Side side, ItemStack& stack) {
    Side facing(getOwnMeta().value_or(0) & 3);
    const std::shared_ptr<Belt>& belt = getComponent<BeltComponent>().getOutputBelt(facing);
    // With no output belt the stack is left untouched.
    if (!belt) return;
    int step = side == facing ? 7 : side == facing.opposite() ? 0 : Belt::entryStep;
    belt->tryInsertAt(step, stack);
}
