/*
 * Grows a crop in two steps, from seedling to ripe, driven by one signal code. onPlaced schedules
 * the first step; grow reads the land below, takes its water and nutrition, and schedules the
 * second. Both harvest paths read the stage and quality that grow left in the meta. Subclasses
 * supply the delays, water use and yield.
 */
#include "blocks/kinds/FarmPlant.h"

#include "World/LocalWorld.h"
#include "blocks/kinds/FarmLand.h"
#include "entities/Player.h"
#include "items/Item.h"
#include "items/ItemStack.h"

FarmPlant::FarmPlant(std::string name, std::string displayName, const std::vector<std::string>& stateNames)
    : SpriteBlock(std::move(name), std::move(displayName), 4.0f, stateNames) {}

bool FarmPlant::canPlace(LocalWorld& world, IWorldActor&, Position position, Side, uint8_t&) {
    Block* below = world.getBlockAt(position + Side::Bottom.out());
    return below && below->getName() == "main:farmland";
}

void FarmPlant::getHarvestedStacks(LocalWorld& world, Position position, std::vector<ItemStack>& out) {
    uint8_t meta = world.getBlockMeta(position).value_or(0);
    int stage = meta & 3;
    // Ripe plants give the crop, seedlings and growing plants the block's ordinary drop, and dead
    // ones nothing.
    if (stage == 2) getFarmHarvest((meta >> 2) & 3, out);
    else if (stage != 3) Block::getHarvestedStacks(world, position, out);
}

bool FarmPlant::isIntersectedBy(World&, Position, const BoundingBox<fixed>&) {
    return false;
}

bool FarmPlant::canManuallyDig() {
    return true;
}

bool FarmPlant::canSweepAway() {
    return true;
}

void FarmPlant::onPlaced(LocalWorld& world, Chunk&, Position position) {
    std::optional<uint8_t> below = world.getBlockMeta(position + Side::Bottom.out());
    int nutrition = below ? FarmLand::getNutritionFromMeta(*below) : 0;
    // On land without nutrition no signal is sent, so the seedling stays as it is unless growth is
    // forced.
    if (nutrition == 0) return;
    // The random part adds 0 to 17999 steps, so plants set together do not all grow at once.
    world.sendSignal(position, growthCode,
                     getGrowthStageTicks(nutrition) + static_cast<int>(world.generateRandom() % 18000));
}

void FarmPlant::onSignal(LocalWorld& world, Position position, uint32_t code) {
    if (code == growthCode) grow(world, position);
    else Block::onSignal(world, position, code);
}

void FarmPlant::grow(LocalWorld& world, Position position) {
    uint8_t meta = world.getBlockMeta(position).value_or(0);
    int stage = meta & 3;
    Position land = position + Side::Bottom.out();
    std::optional<uint8_t> below = world.getBlockMeta(land);
    // The land cannot be read yet: try again one step later and change nothing.
    if (!below) {
        world.sendSignal(position, growthCode, 1);
        return;
    }
    int water = FarmLand::getWaterLevelFromMeta(*below);
    int nutrition = FarmLand::getNutritionFromMeta(*below);
    int usage = getWaterUsage();
    // Land without nutrition cannot carry a first step (only a forced one
    // reaches it): the plant dies as if too dry, and the land keeps its nutrition.
    if (water < usage || (stage == 0 && nutrition == 0)) {
        // A seedling that dies for lack of water still costs the land one nutrition; a plant dying
        // at stage 1 does not, having paid at its first step.
        if (stage == 0 && nutrition > 0) {
            world.setBlockMeta(land, FarmLand::makeUpdatedMeta(*below, nutrition - 1, water), false);
            FarmLand::scheduleWaterCheck(world, land);
        }
        // Meta 3 is the dead stage with the quality bits cleared. No signal follows, so death is
        // final.
        world.setBlockMeta(position, 3, false);
        return;
    }
    int newNutrition = nutrition;
    uint8_t newMeta;
    if (stage == 0) {
        // Only the first step schedules another; the second one ends at ripe.
        world.sendSignal(position, growthCode,
                         getGrowthStageTicks(nutrition) + static_cast<int>(world.generateRandom() % 18000));
        newNutrition = nutrition - 1;
        // The stage bits are 0 here, so adding 1 cannot disturb the quality. With nutrition 2,
        // meta 0 becomes 9 (stage 1, quality 2), and the next step makes it 10 (ripe, quality 2).
        newMeta = static_cast<uint8_t>((meta | nutrition << 2) + 1);
    } else {
        newMeta = static_cast<uint8_t>(meta + 1);
    }
    // Water is paid at both steps, nutrition only at the first. The test above guarantees that
    // neither goes below 0.
    world.setBlockMeta(land, FarmLand::makeUpdatedMeta(*below, newNutrition, water - usage), false);
    world.setBlockMeta(position, newMeta, false);
    // The land has lost water, so it is told to look for more.
    FarmLand::scheduleWaterCheck(world, land);
}

void FarmPlant::onNeighborUpdated(LocalWorld& world, Position position, Side side) {
    if (side != Side::Bottom) return;
    Block* below = world.getBlockAt(position + Side::Bottom.out());
    // An unreadable cell below does not count as lost farmland, so the plant stays.
    if (below && below->getName() != "main:farmland") world.breakBlock(position, true);
}

void FarmPlant::onInteract(LocalWorld& world, Player& player, Position position, Side side, const RGBABytes& color) {
    ItemStack& stack = player.selectedStack();
    if (!stack.isEmpty() && stack.getItem()->getName() == "main:cheatGrower") {
        int stage = world.getBlockMeta(position).value_or(0) & 3;
        // grow adds 1 to any stage other than 0, so a ripe plant would turn dead and a dead one
        // would carry into the quality bits.
        if (stage >= 2) return;
        // Drops the pending step that the forced one replaces; left in place, it would advance the
        // plant again too early.
        world.cancelSignals(position);
        grow(world, position);
        return;
    }
    Block::onInteract(world, player, position, side, color);
}

bool FarmPlant::tryHarvestAt(LocalWorld& world, Position position, std::vector<ItemStack>& out) {
    uint8_t meta = world.getBlockMeta(position).value_or(0);
    if ((meta & 3) != 2) return false;
    // The yield depends on the quality in the meta, which was read before the cell is cleared.
    getFarmHarvest((meta >> 2) & 3, out);
    world.setBlockAt(position, 0, 0, true);
    return true;
}
