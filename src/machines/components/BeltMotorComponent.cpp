#include "machines/components/BeltMotorComponent.h"

#include "World/Belt.h"
#include "World/LocalWorld.h"
#include "machines/IBeltMachine.h"
#include "machines/components/ElectricComponent.h"
#include "serial/SerialCodec.h"

const char* const BeltMotorComponent::tagName = "main:beltMotorComponent";
uint64_t BeltMotorComponent::compId = 0;

BeltMotorComponent::BeltMotorComponent(Machine& machine) : MachineComponent(machine) {}

BeltMotorComponent::~BeltMotorComponent() = default;

void BeltMotorComponent::walk(const std::shared_ptr<Belt>& belt, int depth) {
    if (depth == 3) return;
    seenEnds.push_back({belt.get(), belt->start, belt->side, belt->length});
    const Belt::EndMachine& end = machineAtEnd(*belt);
    IBeltMachine* beltMachine = end.machine;
    if (!beltMachine) return;
    std::optional<uint32_t> key = beltMachine->getBranchingKey();
    if (!key) walkKept = false;
    else if (*key != IBeltMachine::steadyBranching) askedMachines.push_back({beltMachine, end.base, *key});
    size_t first = walked.size();
    beltMachine->getBeltsBranchingFrom(belt->side.opposite(), walked);
    size_t last = walked.size();
    // The list grows on the way down: each belt is held by a copy.
    for (size_t k = first; k < last; ++k) walk(std::shared_ptr<Belt>(walked[k]), depth + 1);
}

bool BeltMotorComponent::walkHolds(const Belt& belt) const {
    if (!walkKept || walked.front().get() != &belt || walkMachineChanges != machine.getWorld().getMachineChanges())
        return false;
    // Belts and machines are read only once no machine went: each is alive.
    for (const SeenEnd& seen : seenEnds)
        if (seen.belt->start != seen.start || seen.belt->side != seen.side || seen.belt->length != seen.length)
            return false;
    for (const AskedMachine& asked : askedMachines) {
        std::optional<uint32_t> key = asked.machine->getBranchingKey();
        if (!key || *key != asked.key) return false;
    }
    return true;
}

const Belt::EndMachine& BeltMotorComponent::machineAtEnd(Belt& belt) {
    LocalWorld& world = machine.getWorld();
    Belt::Position end = belt.getEndPos();
    Belt::EndMachine& cached = belt.endMachine;
    if (cached.machineChanges != world.getMachineChanges() || cached.at != end) {
        std::shared_ptr<Machine> found = world.getMachine(end);
        auto* beltMachine = dynamic_cast<IBeltMachine*>(found.get());
        cached = {end, world.getMachineChanges(), beltMachine, beltMachine ? found.get() : nullptr};
    }
    return cached;
}

namespace {

void prefetchBytes(const void* from, size_t bytes) {
#if defined(__GNUC__)
    if (bytes == 0) return;
    const char* at = static_cast<const char*>(from);
    for (size_t k = 0; k < bytes; k += 64) __builtin_prefetch(at + k);
    __builtin_prefetch(at + bytes - 1);
#endif
}

} // namespace

void BeltMotorComponent::prefetchLists() const {
    prefetchBytes(walked.data(), walked.size() * sizeof(walked[0]));
    prefetchBytes(seenEnds.data(), seenEnds.size() * sizeof(SeenEnd));
    prefetchBytes(askedMachines.data(), askedMachines.size() * sizeof(AskedMachine));
}

void BeltMotorComponent::prefetchWalk() const {
#if defined(__GNUC__)
    // The lists first, each apart on the heap, then what they point to. A
    // belt's step fields run from its start to the end of its last report.
    prefetchLists();
    for (const std::shared_ptr<Belt>& belt : walked) {
        const char* at = reinterpret_cast<const char*>(belt.get());
        prefetchBytes(at, static_cast<size_t>(reinterpret_cast<const char*>(&belt->reported + 1) - at));
    }
    // A key is read through the machine's interface and its own chunk. A
    // machine gone since the walk is only prefetched, which never faults;
    // walkHolds finds it gone before anything reads it.
    for (const AskedMachine& asked : askedMachines) {
        __builtin_prefetch(asked.machine);
        __builtin_prefetch(asked.base);
    }
#endif
}

bool BeltMotorComponent::tryAdvance(const std::shared_ptr<Belt>& belt) {
    LocalWorld& world = machine.getWorld();
    if (!walkHolds(*belt)) {
        // Walked again into the kept lists, emptied: a step allocates
        // nothing once they have grown.
        walked.clear();
        seenEnds.clear();
        askedMachines.clear();
        walkKept = true;
        walkMachineChanges = world.getMachineChanges();
        walked.push_back(belt);
        walk(belt, 0);
    }
    const std::vector<std::shared_ptr<Belt>>& belts = walked;
    bool loaded = false;
    for (const std::shared_ptr<Belt>& b : belts) loaded = loaded || b->hasItems();
    if (!loaded) {
        for (const std::shared_ptr<Belt>& b : belts) world.onBeltUpdated(*b, false);
        return false;
    }
    ElectricComponent& electric = machine.getComponent<ElectricComponent>();
    bool anyPaid = false;
    for (const std::shared_ptr<Belt>& b : belts) {
        int weight = b->getWeight();
        electric.rechargeFrom(Side::Bottom, weight);
        bool paid = electric.tryConsume(weight);
        if (paid && poweredSteps % 6 == 0) b->advance(world);
        world.onBeltUpdated(*b, paid);
        anyPaid = anyPaid || paid;
    }
    if (anyPaid) ++poweredSteps;
    return anyPaid;
}

void BeltMotorComponent::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, poweredSteps);
}

void BeltMotorComponent::deserializeState(const uint8_t* data, size_t length) {
    deserialize(data, length, poweredSteps);
}
