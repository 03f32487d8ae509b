/*
 * Sets up the grass block and turns it into dirt when it is covered.
 */
#include "blocks/kinds/GrassBlock.h"

#include "World/LocalWorld.h"
#include "blocks/BlockRegistry.h"
#include "core/Sound.h"
#include "items/ItemStack.h"

// The six textures go by side number: four sides, then bottom, then top, so the dirt face must
// stay at index 4.
GrassBlock::GrassBlock(std::string name)
    : BasicBlock(std::move(name), "Grass", 90,
                 std::array<std::string, 6>{"grass/side", "grass/side", "grass/side", "grass/side", "dirt", "grass/top"},
                 fullBox, "grass/side") {
    withPlacingSound(Sound::placingDust);
    withBreakingSound(Sound::breakingDust);
    withFallingSound(Sound::fallingOnGrass);
    withFootstepSound(Sound::grassFootsteps1).withFootstepSound(Sound::grassFootsteps2);
    withFootstepSound(Sound::grassFootsteps3);
    digManually(Sound::dirtDigging);
}

bool GrassBlock::canManuallyDig() {
    return true;
}

Sound& GrassBlock::getManualDiggingSound() {
    return Sound::dirtDigging;
}

void GrassBlock::getHarvestedStacks(LocalWorld&, Position, std::vector<ItemStack>& out) {
    // Yields the dirt block's item, so digging grass never returns grass.
    out.push_back(blockRegistry.getBlockByName("main:dirt").toItemStack(1));
}

void GrassBlock::onNeighborUpdated(LocalWorld& world, Position position, Side side) {
    if (side != Side::Top) return;
    Block* above = world.getBlockAt(position + Side::Top.out());
    // Only a known, fully opaque block smothers the grass; a null one above changes nothing.
    if (above && above->isFullyOpaque()) world.setBlockAt(position, "main:dirt", 0, true);
}
