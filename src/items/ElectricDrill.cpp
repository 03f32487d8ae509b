/*
 * Runs a digging tool on a joule count held in the stack's state. Charging and draining go through
 * the charge_amounts helpers, which keep the count between 0 and the capacity, while harvest
 * subtracts its joule directly. canDig refuses once the count is 0.
 */
#include "items/ElectricDrill.h"

#include <algorithm>

#include "World/LocalWorld.h"
#include "blocks/Block.h"
#include "core/Sound.h"
#include "entities/Player.h"
#include "items/ChargeAmounts.h"

ElectricDrill::ElectricDrill(std::string name) : StatefulItem(std::move(name)) {}

bool ElectricDrill::canDig(const ItemStack& stack, const Block&) const {
    return getEnergy(stack) != 0;
}

float ElectricDrill::getPowerAgainst(const ItemStack&, const Block& block) const {
    // Grows with the block: hardness 3 gives a power of 1.5.
    return block.getHardness() * 0.5f;
}

const Sound& ElectricDrill::getDigSoundFor(const ItemStack&, const Block&) const {
    return Sound::drill;
}

void ElectricDrill::harvest(ItemStack& stack, LocalWorld& world, const glm::vec<3, cint<int>>& position) const {
    world.breakBlock(position, true);
    // Keeps the count from falling to -1, which acceptsState would refuse.
    if (getEnergy(stack) > 0)
        state(stack) -= 1;
}

int ElectricDrill::pullEnergy(ItemStack& stack, int amount) const {
    return charge_amounts::take(state(stack), amount);
}

int ElectricDrill::pushEnergy(ItemStack& stack, int amount) const {
    return charge_amounts::give(state(stack), capacity, amount);
}

std::string ElectricDrill::getDisplayName(const ItemStack&) const {
    return "Electric Drill";
}

bool ElectricDrill::canMerge(const ItemStack& a, const ItemStack& b) const {
    // A stack holds a single count, so two drills with different charges could not both keep
    // theirs; empty ones lose nothing by merging.
    return a.getItem() == this && b.getItem() == this && getEnergy(a) == 0 && getEnergy(b) == 0;
}

void ElectricDrill::onMovedBy(Player& player, const ItemStack& stack) const {
    Item::onMovedBy(player, stack);
    if (getEnergy(stack) > 0)
        player.achieve("main:DiggingDeeper", 3);
}

void ElectricDrill::getCheatStacks(const ItemStack& base, std::vector<ItemStack>& out) const {
    out.push_back(base);
    ItemStack full = base;
    // Writes to the copy, so the list gets the base stack as given and then a full one.
    state(full) = capacity;
    out.push_back(full);
}

void ElectricDrill::draw(GraphicsContext&, int, int, const ItemStack&) const {}
void ElectricDrill::draw3D(GraphicsContext&, WorldDisplay&, const glm::vec3&, const ItemStack&) const {}
void ElectricDrill::drawFlat(GraphicsContext&, WorldDisplay&, const glm::mat4&, const ItemStack&) const {}
