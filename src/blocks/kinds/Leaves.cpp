/*
 * Sets up leaf blocks, which sometimes drop a stick, and supplies the leaf test that Fruit relies
 * on.
 */
#include "blocks/kinds/Leaves.h"

#include "World/LocalWorld.h"
#include "core/Sound.h"
#include "items/ItemStack.h"

Leaves::Leaves(std::string name, std::string displayName, const std::string& texture)
    : BasicBlock(std::move(name), std::move(displayName), 15, texture) {
    digManually(Sound::leavesDigging);
    withFallingSound(Sound::fallingOnGrass);
    withBreakingSound(Sound::leavesBreaking);
    withFootstepSound(Sound::grassFootsteps1).withFootstepSound(Sound::grassFootsteps2);
    withFootstepSound(Sound::grassFootsteps3);
}

void Leaves::getHarvestedStacks(LocalWorld& world, Position, std::vector<ItemStack>& out) {
    // A failed draw leaves the list untouched, so breaking leaves often yields nothing.
    if (!world.probably(25)) return;
    ItemStack stick("main:stick", 1);
    if (!stick.isEmpty()) out.push_back(std::move(stick));
}

bool Leaves::isLeaves(const Block& block) {
    // The plain name has a small "l", so it is compared separately from the "Leaves" ending.
    return block.getName() == "main:leaves" || block.isSuffixed("Leaves");
}
