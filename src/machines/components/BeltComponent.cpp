#include "machines/components/BeltComponent.h"

#include "World/LocalWorld.h"

const char* const BeltComponent::tagName = "main:beltComponent";
uint64_t BeltComponent::compId = 0;

BeltComponent::BeltComponent(Machine& machine) : MachineComponent(machine) {}

BeltComponent::~BeltComponent() = default;

// The belt cell the machine stands in leaves the belt network with the belts.
void BeltComponent::onRemoving() {
    getMachine().getWorld().getBeltManager().removeBeltSegment(getMachine().getPosition());
}
