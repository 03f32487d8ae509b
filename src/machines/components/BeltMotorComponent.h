#pragma once
// Drives belts for powered machines, paying energy from the machine's
// electric component.
//
// State: the powered steps (u64); a shorter state leaves them as they are.
#include <cstdint>
#include <memory>
#include <vector>

#include "machines/Machine.h"

class Belt;
class IBeltMachine;

class BeltMotorComponent : public MachineComponent {
public:
    static const char* const tagName;
    static uint64_t compId;

    explicit BeltMotorComponent(Machine& machine);
    ~BeltMotorComponent() override;

    uint64_t getPoweredSteps() const { return poweredSteps; }
    // Drives the belt and the belts branching from the machines at its end
    // (three machines deep) for one step, each paid with its weight in
    // energy; paid belts move every sixth paid step. Whether any was paid.
    bool tryAdvance(const std::shared_ptr<Belt>& belt);
    // Appends the belts leaving the machine at the belt's end, and theirs.
    void walkBranchingBelts(const std::shared_ptr<Belt>& belt, std::vector<std::shared_ptr<Belt>>& out, int depth);

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

private:
    // The belt machine at the belt's end, or null; from the belt's cache
    // while no machine was created or removed since and the end is the same.
    IBeltMachine* machineAtEnd(Belt& belt);

    uint64_t poweredSteps = 0;
    // The belts one call drives, kept for its capacity.
    std::vector<std::shared_ptr<Belt>> walked;
};
