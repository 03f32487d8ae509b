/*
 * Turns a port of the data wiring into the machines reachable from it and gathers the channels
 * they send. A machine asks get for the link at one of its sides, then hands a channel set to
 * combineStates, which adds to it. Endpoints hold their machines weakly, so each read locks them
 * again and skips those that are gone.
 */
#include "World/DataLink.h"

#include "World/DataWiring.h"
#include "World/LinkEndpoints.h"
#include "World/LocalWorld.h"
#include "World/WorldGridNode.h"
#include "machines/Machine.h"
#include "machines/IDataMachine.h"
#include "machines/components/DataCableComponent.h"

namespace datalink {

// The machines a link takes as endpoints, with the face they turn to it.
bool acceptsEndpoint(Machine& machine, Side) {
    // The face does not matter here; whether the machine sends through it is decided later, in
    // combineStates.
    return dynamic_cast<IDataMachine*>(&machine) != nullptr;
}

} // namespace datalink

const std::shared_ptr<DataLink> DataLink::dummyLink = std::make_shared<DataLink>();

DataLink::DataLink(LocalWorld& world, const std::shared_ptr<WorldGridNode>&, const Wiring::PortList& ports, uint64_t index)
    : endpoints(buildLinkEndpoints<Endpoint>(world, ports, index, datalink::acceptsEndpoint)),
      portPos(ports[index].pos), portSide(ports[index].side) {}

DataLink::Targets DataLink::resolveTargets(LocalWorld& world, const Wiring::PortList& ports) {
    return resolveLinkTargets<Endpoint>(world, ports, datalink::acceptsEndpoint);
}

DataLink::DataLink(LocalWorld& world, const Wiring::PortList& ports, uint64_t index, const Targets& targets)
    : endpoints(linkEndpointsFromTargets<Endpoint>(world, ports, index, targets)), portPos(ports[index].pos),
      portSide(ports[index].side) {}

std::shared_ptr<DataLink> DataLink::get(Machine& machine, Side side) {
    LocalWorld& world = machine.getWorld();
    std::shared_ptr<WorldGridNode> root = world.getRootNode();
    DataWiring* wiring = root ? root->getComponent<DataWiring>() : nullptr;
    if (!wiring) return dummyLink;
    return wiring->getLink(world, machine.getPosition() + side.out(), side.opposite());
}

void DataLink::combineStates(Channels& channels) const {
    for (const Endpoint& endpoint : endpoints) {
        std::shared_ptr<Machine> machine = endpoint.machine.lock();
        if (!machine) continue;
        DataCableComponent* cable = machine->tryGetComponent<DataCableComponent>();
        if (!cable) continue;
        Side out = cable->getOutputSide();
        // Channels are only added: endpoints sending 0 and 2, then 2 and 3, leave 0, 2 and 3 set,
        // along with whatever the caller passed in.
        if (out == endpoint.side || out == cable->getInputSide()) channels |= cable->getOutputs();
    }
}
