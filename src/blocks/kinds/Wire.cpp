#include "blocks/kinds/Wire.h"

#include "World/World.h"

Wire::Wire(std::string name, std::string displayName, const std::string& pattern)
    : PipelineBlock(std::move(name), std::move(displayName), pattern, 3) {}

bool Wire::shouldConnectOnSide(World& world, Position position, Side side) {
    Block* block = world.getBlockAt(position + side.out());
    if (!block) return false;
    if (block->isSuffixed("Wire")) return true;
    return isCasingConnectorFacing(world, position, side, {1, 2});
}
