/*
 * Turns block items that arrive by belt into blocks in the world. All the work happens in
 * onItemStackEntering(), which goes from item checks to cell checks, then energy, then the world
 * write, and takes the item last. The machine hands itself to the block as the acting party, and
 * its IWorldActor methods answer where it looks and who earns achievements.
 */
#include "machines/MBlockPlacer.h"

#include "World/LocalWorld.h"
#include "blocks/Block.h"
#include "items/BlockItem.h"
#include "machines/components/AttributionComponent.h"
#include "machines/components/BeltComponent.h"
#include "machines/components/ElectricComponent.h"

MBlockPlacer::MBlockPlacer(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<AttributionComponent>();
    attach<ElectricComponent>();
    attach<BeltComponent>();
}

MBlockPlacer::~MBlockPlacer() = default;

void MBlockPlacer::serializeState(std::vector<uint8_t>&) {}

void MBlockPlacer::deserializeState(const uint8_t*, size_t) {}

Side MBlockPlacer::getPlacingSide() const {
    // A meta beyond the six faces (a damaged chunk) keeps to them.
    return Side(getOwnMeta().value_or(0) % 6);
}

bool MBlockPlacer::canConnectElectricWire(Side side) {
    return side == Side::Bottom;
}

uint8_t MBlockPlacer::getElectricWireSides() {
    return Side::Bottom.mask();
}

void MBlockPlacer::onItemStackEntering(Side, ItemStack& stack) {
    if (stack.isEmpty()) return;
    auto* item = dynamic_cast<BlockItem*>(stack.getItem());
    if (!item) return;
    LocalWorld& world = getWorld();
    Side placing = getPlacingSide();
    Position target = getPosition() + placing.out();
    Block* there = world.getBlockAt(target);
    if (!there || !there->canReplaceWithPlacedBlock()) return;
    Block* block = item->getBlockInStack(stack);
    if (!block) return;
    // This is the meta setBlockAt() writes unless canPlace() changes it.
    uint8_t meta = 0;
    if (!block->canPlace(world, *this, target, placing.opposite(), meta)) return;
    ElectricComponent& electric = getComponent<ElectricComponent>();
    // Energy is drawn only once the block has accepted the spot, so a refused item costs the
    // network nothing.
    electric.rechargeFrom(Side::Bottom, energyPerBlock);
    if (!electric.tryConsume(energyPerBlock)) return;
    if (!world.setBlockAt(target, block->getName(), meta, true)) {
        // Nothing was placed: the energy goes back and the item stays.
        electric.addEnergy(energyPerBlock);
        return;
    }
    // Taken only after the world accepted the block: the returns above leave the stack whole, and
    // a stack of 5 leaves this call with 4.
    stack.extractOne();
    world.playSound(block->getPlacingSound(), target, glm::vec3(0.0f));
}

Side MBlockPlacer::getSideFacing2D() const {
    // It looks where it places, as a player looks where a block goes.
    return getPlacingSide();
}

bool MBlockPlacer::isUsingItemDirectly() const {
    return false;
}

void MBlockPlacer::achieve(const std::string& milestoneId, int achievementBit) {
    getComponent<AttributionComponent>().grantAchievementFor(AttributionComponent::placedKey, milestoneId,
                                                             achievementBit);
}
