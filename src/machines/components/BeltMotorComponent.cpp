#include "machines/components/BeltMotorComponent.h"

#include "serial/SerialCodec.h"

const char* const BeltMotorComponent::tagName = "main:beltMotorComponent";
uint64_t BeltMotorComponent::compId = 0;

BeltMotorComponent::BeltMotorComponent(Machine& machine) : MachineComponent(machine) {}

BeltMotorComponent::~BeltMotorComponent() = default;

void BeltMotorComponent::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, poweredSteps);
}

void BeltMotorComponent::deserializeState(const uint8_t* data, size_t length) {
    deserialize(data, length, poweredSteps);
}
