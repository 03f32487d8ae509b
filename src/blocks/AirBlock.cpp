/*
 * Air gives fixed answers to the block questions: it adds no sprites, harvest or boxes, and both
 * placed blocks and flowing fluids may take over its cell.
 */
#include "blocks/AirBlock.h"

AirBlock::AirBlock(std::string name) : Block(std::move(name), "<AIR>", 1.0f) {
    mapColor = glm::vec4(0, 0, 0, 1);
}

void AirBlock::loadBlockSprites(BlockAtlas&, Bitmap&, VoxelSprite&) {}

uint32_t AirBlock::getBlockSprite(Position, uint8_t, World&) {
    return 0x80000000;
}

// Leaves out as it came, where the base would append a block item.
void AirBlock::getHarvestedStacks(LocalWorld&, Position, std::vector<ItemStack>&) {}

bool AirBlock::isFullyOpaque() {
    return false;
}

void AirBlock::getCollisionBoxes(World&, Position, std::vector<BoundingBox<fixed>>&) {}

bool AirBlock::isIntersectedBy(World&, Position, const BoundingBox<fixed>&) {
    return false;
}

bool AirBlock::canReplaceWithPlacedBlock() {
    return true;
}

bool AirBlock::canSweepAway() {
    return true;
}
