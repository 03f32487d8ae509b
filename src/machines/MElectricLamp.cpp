/*
 * Trades single units of energy for spans of light. A step that finds no light left asks the sides
 * in turn for one unit; then the countdown runs and the block's meta is brought in line with it.
 * As the buying comes before the countdown, a supplied lamp goes from one unit to the next without
 * a dark step.
 */
#include "machines/MElectricLamp.h"

#include "World/LocalWorld.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/Vec.h"
#include "machines/components/AttributionComponent.h"
#include "machines/components/ElectricComponent.h"
#include "progression/ElectronicsMilestone.h"
#include "serial/SerialCodec.h"

MElectricLamp::MElectricLamp(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<ElectricComponent>();
    attach<AttributionComponent>();
}

MElectricLamp::~MElectricLamp() = default;

void MElectricLamp::update() {
    if (litSteps == 0) {
        ElectricComponent& electric = getComponent<ElectricComponent>();
        // The loop ends at the first unit consumed, so a lamp with several live wires does not pay
        // twice for the same light.
        for (Side side : Side::all) {
            electric.rechargeFrom(side, 1);
            if (electric.tryConsume(1)) {
                litSteps = stepsPerUnit;
                break;
            }
        }
    }
    uint8_t meta = getOwnMeta().value_or(0);
    // Only bit 3 changes: meta 2 becomes 10 while lit and 2 again when dark.
    uint8_t next = meta & ~8;
    if (litSteps > 0) {
        --litSteps;
        getComponent<AttributionComponent>().grantAchievementFor(AttributionComponent::placedKey,
                                                                 ElectronicsMilestone::ID, 21);
        next = meta | 8;
    }
    // Written on a change alone, so a steadily lit lamp does not set its block every step.
    if (next != meta) setOwnMeta(next, false);
}

void MElectricLamp::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, litSteps);
}

void MElectricLamp::deserializeState(const uint8_t* data, size_t length) {
    int32_t read = 0;
    if (deserialize(data, length, read) == 0) return;
    if (read < 0 || read > stepsPerUnit) {
        Log::warn(formatString("Electric lamp at $+: the saved light of $+ steps is outside 0 to $+; the lamp starts "
                               "dark.",
                               getPosition(), read, stepsPerUnit));
        litSteps = 0;
        return;
    }
    litSteps = read;
}

bool MElectricLamp::canConnectElectricWire(Side) {
    return true;
}

uint8_t MElectricLamp::getElectricWireSides() {
    return IElectricMachine::allSides;
}
