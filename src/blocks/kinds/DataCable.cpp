#include "blocks/kinds/DataCable.h"

#include "World/World.h"

DataCable::DataCable(std::string name, std::string displayName)
    : PipelineBlock(std::move(name), std::move(displayName), "dataCable/$+", 3) {}

bool DataCable::shouldConnectOnSide(World& world, Position position, Side side) {
    Block* block = world.getBlockAt(position + side.out());
    if (!block) return false;
    if (block == this) return true;
    return isCasingConnectorFacing(world, position, side, {3});
}
