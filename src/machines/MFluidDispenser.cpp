/*
 * Moves fluid from a pipe into the world in two halves that share currentFluid and the tank in the
 * FluidComponent. getMaxFluidToAccept answers the pipe side and settles which fluid is taken;
 * update pours what the tank holds into the target cell. Both first drop a fluid whose tank amount
 * is zero, which frees the machine for another one.
 */
#include "machines/MFluidDispenser.h"

#include "World/LocalWorld.h"
#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "core/Format.h"
#include "machines/MachineStateCheck.h"
#include "machines/components/AttributionComponent.h"
#include "machines/components/FluidComponent.h"
#include "progression/HydraulicsMilestone.h"
#include "serial/SerialContainers.h"

namespace {
std::string dispenserFluidBlock(const std::string& fluid) {
    // Placing and both validity checks go through this one naming rule, so they agree: "water"
    // gives "waterBlock".
    return fluid + "Block";
}
} // namespace

MFluidDispenser::MFluidDispenser(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<AttributionComponent>();
    attach<FluidComponent>();
}

MFluidDispenser::~MFluidDispenser() = default;

std::optional<Side> MFluidDispenser::getOutputSide() {
    // 0xFF stands for both "not read" and "no meta", so a failed read is tried again at the next
    // question.
    if (seenMeta == 0xFF) seenMeta = getOwnMeta().value_or(0xFF);
    if (seenMeta > 5) return std::nullopt;
    return Side(seenMeta);
}

Side MFluidDispenser::getInputSide() {
    std::optional<Side> output = getOutputSide();
    // No face at all for a meta past the six faces.
    return output ? output->opposite() : Side(0xFF);
}

void MFluidDispenser::forgetEmptyFluid() {
    if (currentFluid && getComponent<FluidComponent>().getFluidAmount(*currentFluid) == 0) currentFluid.reset();
}

void MFluidDispenser::update() {
    seenMeta = getOwnMeta().value_or(0xFF);
    forgetEmptyFluid();
    if (!currentFluid) return;
    std::optional<Side> face = getOutputSide();
    if (!face) return;
    const Position target = getPosition() + face->out();
    Block* there = getWorld().getBlockAt(target);
    if (!there || !there->canReplaceWithPlacedBlock()) return;
    const std::string blockName = dispenserFluidBlock(*currentFluid);
    std::optional<uint8_t> targetMeta = getWorld().getBlockMeta(target);
    // A fluid block of n units has meta n - 1. With 200 units in the tank and meta 99 ahead, t is
    // 100, u is min(200, 156) = 156, the new meta is 255 and 44 units stay. A replaceable block of
    // another name counts as 0 units and is replaced.
    int t = there->getName() == blockName ? *targetMeta + 1 : 0;
    FluidComponent& tank = getComponent<FluidComponent>();
    int u = std::min(tank.getFluidAmount(*currentFluid), blockUnits - t);
    // A full block ahead (meta 255) gives t = 256 and leaves no room.
    if (u <= 0) return;
    // The fluid leaves the tank only once its block is in the world.
    if (!getWorld().setBlockAt(target, blockName, static_cast<uint8_t>(u + t - 1), true)) return;
    tank.drainFluid(*currentFluid, u);
    getWorld().sendSignal(target, 0, 1);
    getComponent<AttributionComponent>().grantAchievementFor(AttributionComponent::placedKey, HydraulicsMilestone::ID,
                                                             10);
}

void MFluidDispenser::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, currentFluid);
}

void MFluidDispenser::deserializeState(const uint8_t* data, size_t length) {
    std::optional<std::string> read;
    deserialize(data, length, read);
    // update places the block by this name, so a stored fluid without a block is dropped before it
    // gets there.
    if (read && !blockRegistry.isValidBlock(dispenserFluidBlock(*read))) {
        MachineStateCheck::refuseOwnState(*this, formatString("'$+' has no fluid block", *read));
        read.reset();
    }
    currentFluid = std::move(read);
}

void MFluidDispenser::onDeserialized() {
    MachineStateCheck::keepFluidsWithin(*this, blockUnits);
}

bool MFluidDispenser::canConnectFluidPipe(Side side) {
    return side == getInputSide();
}

int MFluidDispenser::getMaxFluidToAccept(std::optional<Side> side, const std::string& fluid) {
    // A question that names no side skips the face check.
    if (side && *side != getInputSide()) return 0;
    forgetEmptyFluid();
    if (currentFluid && *currentFluid != fluid) return 0;
    if (!blockRegistry.isValidBlock(dispenserFluidBlock(fluid))) return 0;
    // Asking already claims the machine for this fluid, even if none is delivered. While the tank
    // holds none of it, forgetEmptyFluid undoes the claim at the next update or question.
    currentFluid = fluid;
    return std::max(0, blockUnits - getComponent<FluidComponent>().getFluidAmount(fluid));
}
