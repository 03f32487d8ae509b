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

void BeltMotorComponent::walkBranchingBelts(const std::shared_ptr<Belt>& belt, std::vector<std::shared_ptr<Belt>>& out,
                                            int depth) {
    if (depth == 3) return;
    IBeltMachine* beltMachine = machineAtEnd(*belt);
    if (!beltMachine) return;
    size_t first = out.size();
    beltMachine->getBeltsBranchingFrom(belt->side.opposite(), out);
    size_t last = out.size();
    for (size_t k = first; k < last; ++k) walkBranchingBelts(std::shared_ptr<Belt>(out[k]), out, depth + 1);
}

IBeltMachine* BeltMotorComponent::machineAtEnd(Belt& belt) {
    LocalWorld& world = machine.getWorld();
    Belt::Position end = belt.getEndPos();
    Belt::EndMachine& cached = belt.endMachine;
    if (cached.machineChanges != world.getMachineChanges() || cached.at != end) {
        std::shared_ptr<Machine> found = world.getMachine(end);
        cached = {end, world.getMachineChanges(), dynamic_cast<IBeltMachine*>(found.get())};
    }
    return cached.machine;
}

bool BeltMotorComponent::tryAdvance(const std::shared_ptr<Belt>& belt) {
    // The list of the last call, emptied: a step allocates nothing.
    std::vector<std::shared_ptr<Belt>>& belts = walked;
    belts.clear();
    belts.reserve(32);
    belts.push_back(belt);
    walkBranchingBelts(belt, belts, 0);
    LocalWorld& world = machine.getWorld();
    bool loaded = false;
    for (const std::shared_ptr<Belt>& b : belts) loaded = loaded || b->hasItems();
    if (!loaded) {
        for (const std::shared_ptr<Belt>& b : belts) world.onBeltUpdated(*b, false);
        belts.clear();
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
    belts.clear();
    return anyPaid;
}

void BeltMotorComponent::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, poweredSteps);
}

void BeltMotorComponent::deserializeState(const uint8_t* data, size_t length) {
    deserialize(data, length, poweredSteps);
}
