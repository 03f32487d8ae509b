/*
 * Supplies the taking step for MBlockTaker, whose update() calls tryProduce() only while no
 * earlier stack waits for the belt. Energy, block and permission are tested first; then the
 * machine pays, collects the drops and empties the cell.
 */
#include "machines/MBlockBreaker.h"

#include "World/LocalWorld.h"
#include "blocks/Block.h"
#include "machines/components/ElectricComponent.h"

MBlockBreaker::MBlockBreaker(LocalWorld& world, const Position& position) : MBlockTaker(world, position) {}

MBlockBreaker::~MBlockBreaker() = default;

bool MBlockBreaker::tryProduce(const Position& target, std::vector<ItemStack>& out) {
    LocalWorld& world = getWorld();
    ElectricComponent& electric = getComponent<ElectricComponent>();
    // The cheap tests first; the world's answer on breaking last.
    if (electric.getEnergy() < energyPerBlock) return false;
    Block* block = world.getBlockAt(target);
    if (!block || block->getName() == "main:air" || !world.canBreak(target)) return false;
    electric.drainEnergy(energyPerBlock);
    // Drops and sound are asked for while the block still stands, because the harvest is given the
    // world and the position, and setBlockAt() below empties that cell.
    block->getHarvestedStacks(world, target, out);
    world.playSound(block->getBreakingSound(), target, glm::vec3(0.0f));
    world.setBlockAt(target, 0, 0, true);
    return true;
}
