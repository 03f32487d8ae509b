#pragma once
// Drives belts for powered machines, paying energy from the machine's
// electric component.
//
// State: the powered steps (u64); a shorter state leaves them as they are.
#include <cstdint>
#include <memory>
#include <vector>

#include "World/Belt.h"
#include "machines/Machine.h"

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
    // Asks the cache for what the next tryAdvance reads of the last walk,
    // all at once: the belts lie all over the heap, and the machines asked
    // for keys may be far from this one in the world's pass. Called first
    // in a step, so that the fetches overlap the step's other work.
    void prefetchWalk() const;
    // Only the walk's lists, ahead of prefetchWalk, which reads them.
    void prefetchLists() const;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

private:
    // The belt's cache of the belt machine at its end (null: none), looked
    // up again once a machine was created or removed or the end moved.
    const Belt::EndMachine& machineAtEnd(Belt& belt);
    // The walk from the belt, noting what it read.
    void walk(const std::shared_ptr<Belt>& belt, int depth);
    // Whether the last walk still gives the belts a walk from the belt would.
    bool walkHolds(const Belt& belt) const;

    uint64_t poweredSteps = 0;
    // The last walk: the belts it drives, kept while what it read stays.
    // Each belt whose end was looked at with its start, side and length
    // then; each machine asked for its branches with its key then.
    struct SeenEnd {
        Belt* belt;
        Belt::Position start;
        Side side;
        uint32_t length;
    };
    struct AskedMachine {
        IBeltMachine* machine;
        const Machine* base;
        uint32_t key;
    };
    std::vector<std::shared_ptr<Belt>> walked;
    std::vector<SeenEnd> seenEnds;
    std::vector<AskedMachine> askedMachines;
    uint64_t walkMachineChanges = 0;
    // False while there is no walk or a machine on it gave no key.
    bool walkKept = false;
};
