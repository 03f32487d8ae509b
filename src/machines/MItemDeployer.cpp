/*
 * Turns stacks arriving by belt into item uses and sends the remainder on. The block meta is the
 * only setting: it gives the output face, the using face and the frame that update draws.
 * onItemStackEntering does the work, and the branching methods tie the incoming belt to the
 * outgoing one through the same output face.
 */
#include "machines/MItemDeployer.h"

#include "World/Belt.h"
#include "World/LocalWorld.h"
#include "items/Item.h"
#include "machines/components/AttributionComponent.h"
#include "machines/components/BeltComponent.h"
#include "machines/components/ElectricComponent.h"

MItemDeployer::MItemDeployer(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<AttributionComponent>();
    attach<ElectricComponent>();
    attach<BeltComponent>();
}

MItemDeployer::~MItemDeployer() = default;

void MItemDeployer::update() {
    uint8_t meta = getOwnMeta().value_or(0);
    const std::shared_ptr<Belt>& belt = getComponent<BeltComponent>().getOutputBelt(Side(meta & 3));
    if (!belt) return;
    // Replaces bits 2-3 alone. Meta 33 at belt tick 6 gives (33 & ~12) | (2 << 2) = 41.
    auto next = static_cast<uint8_t>((meta & ~12) | ((belt->tick & 3) << 2));
    if (next != meta) setOwnMeta(next, false);
}

void MItemDeployer::serializeState(std::vector<uint8_t>&) {}

void MItemDeployer::deserializeState(const uint8_t*, size_t) {}

Side MItemDeployer::getUsingSide() const {
    int meta = getOwnMeta().value_or(0);
    // Inverting bit 1 of the output face picks the other horizontal axis, and bit 5 picks the side
    // on it. Meta 33 has output face 1 and gives 2 | 1 = face 3.
    return Side((~meta & 2) | ((meta >> 5) & 1));
}

Side MItemDeployer::getOutputSide() const {
    return Side(getOwnMeta().value_or(0) & 3);
}

bool MItemDeployer::canConnectElectricWire(Side side) {
    return side == Side::Bottom;
}

uint8_t MItemDeployer::getElectricWireSides() {
    return Side::Bottom.mask();
}

void MItemDeployer::onItemStackEntering(Side, ItemStack& stack) {
    if (stack.isEmpty()) return;
    ElectricComponent& electric = getComponent<ElectricComponent>();
    electric.rechargeFrom(Side::Bottom, energyPerUse);
    // Paid before the item is used, so a use that achieves nothing still costs energy.
    if (!electric.tryConsume(energyPerUse)) return;
    Side using_ = getUsingSide();
    // The item gets the stack by reference and may use it up. The last argument is the face of the
    // target cell that looks back at this machine.
    stack.getItem()->onUse(getWorld(), *this, stack, getPosition() + using_.out(), using_.opposite());
    if (stack.isEmpty()) return;
    if (std::shared_ptr<Belt> belt = getComponent<BeltComponent>().getOutputBelt(getOutputSide()))
        belt->tryInsertAt(0, stack);
}

void MItemDeployer::getBeltsBranchingFrom(Side side, std::vector<std::shared_ptr<Belt>>& belts) {
    Side output = getOutputSide();
    // Any side but the entering one has no branch.
    if (side != output.opposite()) return;
    if (std::shared_ptr<Belt> belt = getComponent<BeltComponent>().getOutputBelt(output))
        belts.push_back(std::move(belt));
}

std::optional<uint32_t> MItemDeployer::getBranchingKey() const {
    return static_cast<uint32_t>(getOutputSide().asNumber());
}

Side MItemDeployer::getSideFacing2D() const {
    // It looks where it uses items, as a player looks at the block it uses one on.
    return getUsingSide();
}

bool MItemDeployer::isUsingItemDirectly() const {
    return true;
}

void MItemDeployer::achieve(const std::string& milestoneId, int achievementBit) {
    getComponent<AttributionComponent>().grantAchievementFor(AttributionComponent::placedKey, milestoneId,
                                                             achievementBit);
}
