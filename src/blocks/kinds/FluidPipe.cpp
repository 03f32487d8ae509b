/*
 * Decides which neighbours a fluid pipe joins and which wiring it belongs to.
 */
#include "blocks/kinds/FluidPipe.h"

#include "World/Chunk.h"
#include "World/FluidWiring.h"
#include "World/World.h"
#include "World/WorldGridNode.h"
#include "machines/IFluidMachine.h"
#include "machines/Machine.h"

FluidPipe::FluidPipe(std::string name) : PipelineBlock(std::move(name), "Fluid pipe", "fluidPipe", 2) {
    withMetalSounds();
}

bool FluidPipe::shouldConnectOnSide(World& world, Position position, Side side) {
    Block* block = world.getBlockAt(position + side.out());
    if (!block) return false;
    if (block->getName() == name) return true;
    if (isCasingConnectorFacing(world, position, side, {4, 5})) return true;
    // A neighbour without a fluid machine gives null here and so no connection.
    auto* fluid = dynamic_cast<IFluidMachine*>(machineAcross(world, position, side).get());
    // The machine is asked about its own face, hence the opposite side.
    return fluid && fluid->canConnectFluidPipe(side.opposite());
}

Wiring* FluidPipe::getWiringFor(Chunk& chunk) {
    std::shared_ptr<WorldGridNode> node = chunk.getNode();
    // A chunk without a node has no fluid wiring, so callers must expect null.
    return node ? node->getComponent<FluidWiring>() : nullptr;
}
