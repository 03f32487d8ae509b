/*
 * Runs the common step of machines that turn a block into stacks for a belt. Each update()
 * recharges, asks the subclass's tryProduce() for a new yield when the queue is empty, offers the
 * front stack to the output belt, then drives that belt and stores its frame in the meta. The
 * queue is the only state saved, and it spills into the world when the machine is removed.
 */
#include "machines/MBlockTaker.h"

#include "World/Belt.h"
#include "World/LocalWorld.h"
#include "entities/ItemEntity.h"
#include "machines/components/BeltComponent.h"
#include "machines/components/BeltMotorComponent.h"
#include "machines/components/ElectricComponent.h"
#include "serial/SerialContainers.h"

MBlockTaker::MBlockTaker(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<ElectricComponent>();
    attach<BeltComponent>();
    attach<BeltMotorComponent>();
}

MBlockTaker::~MBlockTaker() = default;

Machine::Position MBlockTaker::getTarget() const {
    int meta = getOwnMeta().value_or(0);
    // Equals f XOR 1 on the two face bits: 0 and 1 swap, as do 2 and 3. For f = 2, (1 - 2) & 3 is
    // 3; the higher meta bits are multiples of 4 and drop out.
    return getPosition() + Side((1 - meta) & 3).out();
}

void MBlockTaker::update() {
    getComponent<BeltMotorComponent>().prefetchWalk();
    uint8_t meta = getOwnMeta().value_or(0);
    Side facing(meta & 3);
    getComponent<ElectricComponent>().rechargeFrom(Side::Bottom, 1000);
    const std::shared_ptr<Belt>& belt = getComponent<BeltComponent>().getOutputBelt(facing);
    // Waiting for an empty queue keeps at most one yield in store. Without a belt the machine
    // still produces once, then holds that yield until a belt appears.
    if (pendingStacks.empty()) {
        std::vector<ItemStack> stacks;
        if (tryProduce(getPosition() + facing.opposite().out(), stacks))
            for (ItemStack& stack : stacks) pendingStacks.push_back(std::move(stack));
    }
    if (!pendingStacks.empty() && belt) {
        belt->tryInsertAt(0, pendingStacks.front());
        // A stack not fully taken stays in front and is offered again next step, which keeps the
        // order.
        if (pendingStacks.front().isEmpty()) pendingStacks.pop_front();
    }
    int next = facing.asNumber();
    if (belt) {
        if (getComponent<BeltMotorComponent>().tryAdvance(belt)) next += 16;
        next |= static_cast<int>((belt->tick & 3) * 4);
    }
    if (next != meta) setOwnMeta(static_cast<uint8_t>(next), false);
}

void MBlockTaker::onRemovingKind() {
    const Position& at = getPosition();
    fixed3 centre{fixed(at.x) + fixed(0.5f), fixed(at.y) + fixed(0.5f), fixed(at.z) + fixed(0.5f)};
    for (ItemStack& stack : pendingStacks)
        if (!stack.isEmpty()) getWorld().spawn<ItemEntity>(centre, fixed3{fixed(), fixed(), fixed()}, stack);
    pendingStacks.clear();
}

void MBlockTaker::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, pendingStacks);
}

void MBlockTaker::deserializeState(const uint8_t* data, size_t length) {
    deserialize(data, length, pendingStacks);
}

bool MBlockTaker::canConnectElectricWire(Side side) {
    return side == Side::Bottom;
}

uint8_t MBlockTaker::getElectricWireSides() {
    return Side::Bottom.mask();
}
