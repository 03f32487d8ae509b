#include "blocks/kinds/FluidPipe.h"

#include "World/World.h"

FluidPipe::FluidPipe(std::string name) : PipelineBlock(std::move(name), "Fluid pipe", "fluidPipe", 2) {
    withMetalSounds();
}

bool FluidPipe::shouldConnectOnSide(World& world, Position position, Side side) {
    Block* block = world.getBlockAt(position + side.out());
    if (!block) return false;
    if (block->getName() == name) return true;
    return isCasingConnectorFacing(world, position, side, {4, 5});
}
