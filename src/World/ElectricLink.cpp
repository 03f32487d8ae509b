/*
 * Draws energy for a machine from the machines its electric network reaches. A caller gets the
 * link at one of its sides from the root node's wiring, and drainEnergy then walks the endpoints,
 * asking each for what is still missing. For connected ports the draining face is tested while the
 * endpoints are built, not again at each draw.
 */
#include "World/ElectricLink.h"

#include "World/ElectricWiring.h"
#include "World/LinkEndpoints.h"
#include "World/LocalWorld.h"
#include "World/WorldGridNode.h"
#include "machines/Machine.h"
#include "machines/IElectricMachine.h"
#include "machines/components/ElectricComponent.h"

namespace electriclink {

// The machines a link takes as endpoints, with the face they turn to it.
bool acceptsEndpoint(Machine& machine, Side face) {
    auto* electric = dynamic_cast<IElectricMachine*>(&machine);
    return electric && electric->canDrainEnergyFromSide(face);
}

} // namespace electriclink

const std::shared_ptr<ElectricLink> ElectricLink::dummyLink = std::make_shared<ElectricLink>();

ElectricLink::ElectricLink(LocalWorld& world, const std::shared_ptr<WorldGridNode>&, const Wiring::PortList& ports, uint64_t index)
    : endpoints(buildLinkEndpoints<Endpoint>(world, ports, index, electriclink::acceptsEndpoint)),
      portPos(ports[index].pos), portSide(ports[index].side) {}

ElectricLink::Targets ElectricLink::resolveTargets(LocalWorld& world, const Wiring::PortList& ports) {
    return resolveLinkTargets<Endpoint>(world, ports, electriclink::acceptsEndpoint);
}

ElectricLink::ElectricLink(LocalWorld& world, const Wiring::PortList& ports, uint64_t index, const Targets& targets)
    : endpoints(linkEndpointsFromTargets<Endpoint>(world, ports, index, targets)), portPos(ports[index].pos),
      portSide(ports[index].side) {}

std::shared_ptr<ElectricLink> ElectricLink::get(Machine& machine, Side side) {
    LocalWorld& world = machine.getWorld();
    std::shared_ptr<WorldGridNode> root = world.getRootNode();
    ElectricWiring* wiring = root ? root->getComponent<ElectricWiring>() : nullptr;
    if (!wiring) return dummyLink;
    // The port lies in the neighbouring cell and looks back at the machine: from (4, 7, 2) with an
    // outward step of (1, 0, 0), it is at (5, 7, 2).
    return wiring->getLink(world, machine.getPosition() + side.out(), side.opposite());
}

int ElectricLink::drainEnergy(int amount) {
    int drawn = 0;
    for (const Endpoint& endpoint : endpoints) {
        // Of a request for 10, a first machine giving 6 leaves 4 for the next; once that is met,
        // machines further off are not touched.
        if (drawn == amount) break;
        std::shared_ptr<Machine> machine = endpoint.machine.lock();
        if (!machine) continue;
        // A touching machine without an energy store gives nothing.
        if (ElectricComponent* electric = machine->tryGetComponent<ElectricComponent>())
            drawn += electric->drainEnergyFromSide(endpoint.side, amount - drawn);
    }
    return drawn;
}
