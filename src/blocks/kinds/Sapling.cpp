/*
 * Grows a sapling through signals it sends to itself. Placement starts the chain if the farmland
 * has nutrition; each growth signal then spends water, raises the stage in the meta and schedules
 * the next, until the last stage hands over to the tree shape. A path through onSignal that is to
 * continue the growth must send a new signal, because nothing else here restarts it.
 */
#include "blocks/kinds/Sapling.h"

#include "World/LocalWorld.h"
#include "blocks/kinds/FarmLand.h"
#include "core/MathUtil.h"
#include "worldgen/LiveSculptor.h"

Sapling::Sapling(std::string name, std::string displayName, Tree::Sculpture& shape)
    : SpriteBlock(std::move(name), std::move(displayName), 30, std::vector<std::string>{"alive", "dead"}),
      shape(shape) {}

bool Sapling::canManuallyDig() {
    return true;
}

bool Sapling::canPlace(LocalWorld& world, IWorldActor&, Position position, Side, uint8_t&) {
    Block* below = world.getBlockAt(position + Side::Bottom.out());
    return below && below->getName() == "main:farmland";
}

void Sapling::onNeighborUpdated(LocalWorld& world, Position position, Side side) {
    if (side != Side::Bottom) return;
    Block* below = world.getBlockAt(position + Side::Bottom.out());
    if (below && below->getName() != "main:farmland") world.breakBlock(position, true);
}

void Sapling::getHarvestedStacks(LocalWorld& world, Position position, std::vector<ItemStack>& out) {
    if (world.getBlockMeta(position).value_or(0) & 1) return;
    Block::getHarvestedStacks(world, position, out);
}

bool Sapling::isIntersectedBy(World&, Position, const BoundingBox<fixed>&) {
    return false;
}

void Sapling::onPlaced(LocalWorld& world, Chunk&, Position position) {
    std::optional<uint8_t> below = world.getBlockMeta(position + Side::Bottom.out());
    int nutrition = below ? FarmLand::getNutritionFromMeta(*below) : 0;
    if (nutrition > 0) scheduleGrowth(world, position, nutrition);
}

void Sapling::scheduleGrowth(LocalWorld& world, Position position, int nutrition) {
    // Richer soil grows faster: nutrition 3 waits 675 to 854, nutrition 1 waits 2025 to 2204.
    world.sendSignal(position, growthCode, 675 * (4 - nutrition) + static_cast<int>(world.generateRandom() % 180));
}

void Sapling::onSignal(LocalWorld& world, Position position, uint32_t code) {
    if (code != growthCode) {
        Block::onSignal(world, position, code);
        return;
    }
    Position farmland = position + Side::Bottom.out();
    std::optional<uint8_t> soil = world.getBlockMeta(farmland);
    if (!soil) {
        // The farmland's meta can't be read now, so the same step is tried again after a delay of
        // 1 with the stage untouched.
        world.sendSignal(position, growthCode, 1);
        return;
    }
    int water = FarmLand::getWaterLevelFromMeta(*soil), nutrition = FarmLand::getNutritionFromMeta(*soil);
    if (water == 0 || nutrition == 0) {
        // Writing 1 sets the dead bit and clears the stage; no signal follows, so growth ends
        // here.
        world.setBlockMeta(position, 1, false);
        return;
    }
    int stage = world.getBlockMeta(position).value_or(0) >> 1;
    if (stage < lastStage) {
        world.setBlockMeta(farmland, FarmLand::makeUpdatedMeta(*soil, nutrition, water - 1), false);
        FarmLand::scheduleWaterCheck(world, farmland);
        // Doubling the stage leaves bit 0 clear; the largest write is 254, coming from stage 126,
        // and still fits the byte.
        world.setBlockMeta(position, static_cast<uint8_t>(2 * (stage + 1)), false);
        scheduleGrowth(world, position, nutrition);
        return;
    }
    LiveSculptor sculptor(world, position, 128);
    // Readiness is tested before nutrition is spent, so waiting for the sculptor costs the soil
    // nothing.
    if (!sculptor.isReady()) {
        world.sendSignal(position, growthCode, 1);
        return;
    }
    world.setBlockMeta(farmland, FarmLand::makeUpdatedMeta(*soil, nutrition - 1, water), false);
    FarmLand::scheduleWaterCheck(world, farmland);
    // Nutrition 3 gives values from 1 to 4/3, nutrition 1 from 1/3 to 2/3; canopy and trunk are
    // drawn separately.
    float canopy = (unormFromBits(static_cast<uint32_t>(world.generateRandom())) + static_cast<float>(nutrition)) / 3;
    float trunk = (unormFromBits(static_cast<uint32_t>(world.generateRandom())) + static_cast<float>(nutrition)) / 3;
    shape.build(sculptor, canopy, trunk, GeneratorNode(world.generateRandom()), position);
}
