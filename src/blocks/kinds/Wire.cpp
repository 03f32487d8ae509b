/*
 * Decides which neighbours a wire joins and finds the electric wiring of a chunk.
 */
#include "blocks/kinds/Wire.h"

#include "World/Chunk.h"
#include "World/ElectricWiring.h"
#include "World/World.h"
#include "World/WorldGridNode.h"
#include "machines/IElectricMachine.h"
#include "machines/Machine.h"

Wire::Wire(std::string name, std::string displayName, const std::string& pattern)
    : PipelineBlock(std::move(name), std::move(displayName), pattern, 3) {}

bool Wire::shouldConnectOnSide(World& world, Position position, Side side) {
    Block* block = world.getBlockAt(position + side.out());
    if (!block) return false;
    // The suffix lets wires of different kinds join one another.
    if (block->isSuffixed("Wire")) return true;
    if (isCasingConnectorFacing(world, position, side, {1, 2})) return true;
    auto* electric = dynamic_cast<IElectricMachine*>(machineAcross(world, position, side).get());
    // The machine is asked about its own side: a wire looking east asks about the machine's west
    // side.
    return electric && electric->canConnectElectricWire(side.opposite());
}

Wiring* Wire::getWiringFor(Chunk& chunk) {
    std::shared_ptr<WorldGridNode> node = chunk.getNode();
    // A chunk without a grid node gives null, which callers must expect.
    return node ? node->getComponent<ElectricWiring>() : nullptr;
}
