/*
 * Carries an amount of one fluid per stack and moves it between the capsule, fluid blocks in the
 * world and machines or equipment. onUse picks between collecting and spilling, while pushFluid
 * and pullFluid serve callers that name the fluid and want to know how much moved. Throughout, an
 * amount of 0 means empty, even if a fluid name is still stored. Reads cast the stack to const to
 * get the read-only state; the plain call is kept for writing.
 */
#include "items/Capsule.h"

#include <algorithm>

#include "World/LocalWorld.h"
#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "blocks/kinds/FluidBlock.h"
#include "content/FluidRegistry.h"
#include "core/Format.h"
#include "entities/Player.h"
#include "progression/PlayerTriggerRegistry.h"

Capsule::Capsule(std::string name, CapsuleSize size, CapsuleTier tier, std::string icon)
    : StatefulItem(std::move(name)), size(size), tier(tier), icon(std::move(icon)) {
    addOption<std::string>("fluid", [this](ItemStack& stack, std::string value) -> std::string {
        if (!fluidRegistry.getFluidByName(value))
            return formatString("Invalid fluid name '$+'.", value);
        state(stack).fluid = std::move(value);
        return {};
    });
    addOption<int>("ml", [this](ItemStack& stack, int value) -> std::string {
        // The upper bound depends on the capsule kind, so the same value can pass for one kind and
        // fail for another.
        if (value < 0 || value > getCapacity())
            return formatString("Fluid ml must be between 0 and $+.", getCapacity());
        state(stack).amount = value;
        return {};
    });
}

// An unregistered fluid is refused. The tier's numeric value is compared with the one the fluid
// requires, so the order of the CapsuleTier values decides which fluids fit.
bool Capsule::canStoreFluid(const std::string& fluidName) const {
    Fluid* fluid = fluidRegistry.getFluidByName(fluidName);
    return fluid && fluid->getCapsuleTier() <= static_cast<uint32_t>(tier);
}

std::string Capsule::getDisplayName(const ItemStack&) const {
    std::string text = size == CapsuleSize::Large ? "Large " : "Small ";
    text += tier == CapsuleTier::Lead ? "Lead " : "Tin ";
    text += "Capsule";
    return text;
}

// Only empty capsules merge, since filled ones would have to share one amount. A leftover fluid
// name does not matter.
bool Capsule::canMerge(const ItemStack& a, const ItemStack& b) const {
    return a.getItem() == this && b.getItem() == this && state(a).amount == 0 && state(b).amount == 0;
}

void Capsule::onUse(LocalWorld& world, IWorldActor& actor, ItemStack& stack, const glm::vec<3, cint<int>>& position,
                    Side face) const {
    // Both actions work on the cell beyond the clicked face, not on the clicked block.
    glm::vec<3, cint<int>> target = position + face.out();
    if (actor.isUsingItemDirectly())
        spillOntoBlock(world, stack, target);
    else
        consumeFromBlock(world, actor, stack, target);
}

void Capsule::consumeFromBlock(LocalWorld& world, IWorldActor& actor, ItemStack& stack,
                               const glm::vec<3, cint<int>>& target) const {
    // Null for an actor that is not a player; the fluid still moves, but no trigger is raised.
    Player* player = dynamic_cast<Player*>(&actor);
    auto* block = dynamic_cast<FluidBlock*>(world.getBlockAt(target));
    if (!block)
        return;
    std::optional<uint8_t> meta = world.getBlockMeta(target);
    if (!meta)
        return;
    const std::string& blockFluid = block->getFluidName();
    const CapsuleState& held = state(static_cast<const ItemStack&>(stack));
    // An empty capsule takes on the block's fluid here. One that holds something else, or cannot
    // store this fluid, fails the comparison that follows.
    if ((held.fluid.empty() || held.amount == 0) && canStoreFluid(blockFluid))
        state(stack).fluid = blockFluid;
    if (state(static_cast<const ItemStack&>(stack)).fluid != blockFluid)
        return;
    // A fluid block's meta is its amount minus one, so meta 0 is 1 ml and meta 255 is 256 ml.
    int available = *meta + 1;
    int room = getCapacity() - state(static_cast<const ItemStack&>(stack)).amount;
    if (room <= 0)
        return;
    int taken = std::min(available, room);
    state(stack).amount += taken;
    // Meta cannot express an amount of 0, so a drained block is replaced instead. Otherwise, with
    // 256 available and 100 taken, 156 remain and the meta becomes 155.
    if (taken == available)
        world.setBlockAt(target, 0, 0, true);
    else
        world.setBlockMeta(target, static_cast<uint8_t>(available - taken - 1), true);
    if (taken >= 1 && player)
        playerTriggerRegistry.raise(*player, formatString("main:FluidCollected::$+", blockFluid));
}

void Capsule::spillOntoBlock(LocalWorld& world, ItemStack& stack, const glm::vec<3, cint<int>>& target) const {
    Block* there = world.getBlockAt(target);
    const CapsuleState& held = state(static_cast<const ItemStack&>(stack));
    if (!there || !there->canReplaceWithPlacedBlock() || held.amount <= 0)
        return;
    // The block is found by name, the fluid's name followed by "Block"; a fluid without such a
    // block stays in the capsule.
    std::string blockName = held.fluid + "Block";
    if (!blockRegistry.isValidBlock(blockName))
        return;
    std::optional<uint8_t> meta = world.getBlockMeta(target);
    if (!meta)
        return;
    // Fluid of the same kind is topped up, and any other replaceable block counts as 0 and is
    // overwritten. With meta 199 the cell holds 200, so a capsule of 100 pours 56, keeps 44 and
    // leaves meta 255.
    int existing = there->getName() == blockName ? *meta + 1 : 0;
    int poured = std::min(256 - existing, held.amount);
    if (poured <= 0)
        return;
    state(stack).amount -= poured;
    world.setBlockAt(target, blockName, static_cast<uint8_t>(existing + poured - 1), true);
}

void Capsule::draw(GraphicsContext&, int, int, const ItemStack&) const {}
void Capsule::draw3D(GraphicsContext&, WorldDisplay&, const glm::vec3&, const ItemStack&) const {}
void Capsule::drawFlat(GraphicsContext&, WorldDisplay&, const glm::mat4&, const ItemStack&) const {}

// Returns what was really taken, which may be less than asked. The fluid name stays when the
// amount reaches 0.
int Capsule::pullFluid(ItemStack& stack, const std::string& fluidName, int amount) const {
    const CapsuleState& held = state(static_cast<const ItemStack&>(stack));
    if (amount <= 0 || fluidName != held.fluid)
        return 0;
    int taken = std::min(amount, held.amount);
    state(stack).amount -= taken;
    return taken;
}

int Capsule::pushFluid(ItemStack& stack, const std::string& fluidName, int amount) const {
    if (amount <= 0)
        return 0;
    const CapsuleState& held = state(static_cast<const ItemStack&>(stack));
    if (fluidName != held.fluid) {
        // The fluid can change only while the capsule is empty, and only to one that its tier can
        // store.
        if ((!held.fluid.empty() && held.amount != 0) || !canStoreFluid(fluidName))
            return 0;
        state(stack).fluid = fluidName;
    }
    // The state is read again because the write above may have given the stack a new one. With
    // room for 30, a push of 50 stores and returns 30.
    int accepted = std::min(getCapacity() - state(static_cast<const ItemStack&>(stack)).amount, amount);
    state(stack).amount += accepted;
    return accepted;
}

int Capsule::pullFluidForEquipment(ItemStack& stack, const std::string& fluidName, int amount) const {
    return pullFluid(stack, fluidName, amount);
}

std::string Capsule::getEquipmentDesc() const {
    return "Can be equipped to provide fluids to other equipment,\ne.g. fuel for a jetpack.";
}
