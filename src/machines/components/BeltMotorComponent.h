#pragma once
// Drives belts for powered machines, paying energy from the machine's
// electric component.
//
// State: the powered steps (u64); a shorter state leaves them as they are.
#include <cstdint>

#include "machines/Machine.h"

class BeltMotorComponent : public MachineComponent {
public:
    static const char* const tagName;
    static uint64_t compId;

    explicit BeltMotorComponent(Machine& machine);
    ~BeltMotorComponent() override;

    uint64_t getPoweredSteps() const { return poweredSteps; }

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

private:
    uint64_t poweredSteps = 0;
};
