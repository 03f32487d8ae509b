/*
 * Joins cables to matching cables, casing connectors and machines whose data side touches them,
 * and finds a chunk's data wiring.
 */
#include "blocks/kinds/DataCable.h"

#include "World/Chunk.h"
#include "World/DataWiring.h"
#include "World/World.h"
#include "World/WorldGridNode.h"
#include "machines/IDataMachine.h"
#include "machines/Machine.h"

DataCable::DataCable(std::string name, std::string displayName)
    : PipelineBlock(std::move(name), std::move(displayName), "dataCable/$+", 3) {}

bool DataCable::shouldConnectOnSide(World& world, Position position, Side side) {
    Block* block = world.getBlockAt(position + side.out());
    if (!block) return false;
    // Comparing pointers is enough to recognise another cable of this same block object.
    if (block == this) return true;
    if (isCasingConnectorFacing(world, position, side, {3})) return true;
    auto* data = dynamic_cast<IDataMachine*>(machineAcross(world, position, side).get());
    // Sides are seen from the machine: a cable looking East needs its data input or output on
    // West.
    return data && (data->getDataInputSide() == side.opposite() || data->getDataOutputSide() == side.opposite());
}

Wiring* DataCable::getWiringFor(Chunk& chunk) {
    std::shared_ptr<WorldGridNode> node = chunk.getNode();
    // A chunk without a node yields null, so callers must test the result.
    return node ? node->getComponent<DataWiring>() : nullptr;
}
