/*
 * Supplies the harvesting step to MBlockTaker: tryProduce checks the energy, then tryHarvestBlock
 * harvests and pays.
 */
#include "machines/MHarvester.h"

#include "World/LocalWorld.h"
#include "blocks/Block.h"
#include "machines/components/ElectricComponent.h"

MHarvester::MHarvester(LocalWorld& world, const Position& position) : MBlockTaker(world, position) {}

MHarvester::~MHarvester() = default;

// Does not check the energy itself, so a caller must do so first, as tryProduce does. A harvest
// that fails costs nothing and makes no sound.
bool MHarvester::tryHarvestBlock(std::vector<ItemStack>& out) {
    LocalWorld& world = getWorld();
    Position target = getTarget();
    Block* block = world.getBlockAt(target);
    if (!block || !block->tryHarvestAt(world, target, out)) return false;
    getComponent<ElectricComponent>().drainEnergy(energyPerHarvest);
    world.playSound(block->getBreakingSound(), target, glm::vec3(0.0f));
    return true;
}

bool MHarvester::tryProduce(const Position&, std::vector<ItemStack>& out) {
    if (getComponent<ElectricComponent>().getEnergy() < energyPerHarvest) return false;
    return tryHarvestBlock(out);
}
