#include "machines/components/BeltComponent.h"

#include "World/LocalWorld.h"

const char* const BeltComponent::tagName = "main:beltComponent";
uint64_t BeltComponent::compId = 0;

BeltComponent::BeltComponent(Machine& machine) : MachineComponent(machine) {}

BeltComponent::~BeltComponent() = default;

std::shared_ptr<Belt> BeltComponent::getOutputBelt(Side side) {
    if (!(acquiredSides & side.mask())) {
        outputBelts[side.asNumber()] =
            getMachine().getWorld().getBeltManager().acquireOperationalBelt(getMachine().getPosition(), side);
        acquiredSides = static_cast<uint8_t>(acquiredSides | side.mask());
    }
    return outputBelts[side.asNumber()];
}

// The belt cell the machine stands in leaves the belt network with the belts.
void BeltComponent::onRemoving() {
    getMachine().getWorld().getBeltManager().removeBeltSegment(getMachine().getPosition());
}
