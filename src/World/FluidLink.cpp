/*
 * Moves fluid between a machine and the machines its pipe network reaches, with a fluid block at
 * the port as a last source. A caller gets the link at one of its sides, may ask getDefaultFluid
 * what is on offer, then pulls or pushes by name. Both transfers pass the unmet rest from endpoint
 * to endpoint and return what was really moved, which can be less than asked.
 */
#include "World/FluidLink.h"

#include <algorithm>

#include "World/FluidWiring.h"
#include "World/LinkEndpoints.h"
#include "World/LocalWorld.h"
#include "World/WorldGridNode.h"
#include "machines/Machine.h"
#include "machines/IFluidMachine.h"
#include "machines/components/FluidComponent.h"
#include "blocks/kinds/FluidBlock.h"

namespace fluidlink {

// The machines a link takes as endpoints, with the face they turn to it.
bool acceptsEndpoint(Machine& machine, Side) {
    return dynamic_cast<IFluidMachine*>(&machine) != nullptr;
}

} // namespace fluidlink

const std::shared_ptr<FluidLink> FluidLink::dummyLink = std::make_shared<FluidLink>();

FluidLink::FluidLink(LocalWorld& world, const std::shared_ptr<WorldGridNode>&, const Wiring::PortList& ports, uint64_t index)
    : world(&world), endpoints(buildLinkEndpoints<Endpoint>(world, ports, index, fluidlink::acceptsEndpoint)),
      portPos(ports[index].pos), portSide(ports[index].side) {}

FluidLink::Targets FluidLink::resolveTargets(LocalWorld& world, const Wiring::PortList& ports) {
    return resolveLinkTargets<Endpoint>(world, ports, fluidlink::acceptsEndpoint);
}

// The targets have to come from resolveTargets on this same list, since they are looked up by port
// index.
FluidLink::FluidLink(LocalWorld& world, const Wiring::PortList& ports, uint64_t index, const Targets& targets)
    : world(&world), endpoints(linkEndpointsFromTargets<Endpoint>(world, ports, index, targets)), portPos(ports[index].pos),
      portSide(ports[index].side) {}

std::shared_ptr<FluidLink> FluidLink::get(Machine& machine, Side side) {
    LocalWorld& world = machine.getWorld();
    std::shared_ptr<WorldGridNode> root = world.getRootNode();
    FluidWiring* wiring = root ? root->getComponent<FluidWiring>() : nullptr;
    if (!wiring) return dummyLink;
    return wiring->getLink(world, machine.getPosition() + side.out(), side.opposite());
}

std::optional<std::string> FluidLink::getDefaultFluid() const {
    for (const Endpoint& endpoint : endpoints) {
        std::shared_ptr<Machine> machine = endpoint.machine.lock();
        FluidComponent* fluid = machine ? machine->tryGetComponent<FluidComponent>() : nullptr;
        if (!fluid) continue;
        // An endpoint without a default on this side does not end the search; the next one is
        // asked.
        if (std::optional<std::string> name = fluid->getDefaultFluidOnSide(endpoint.side)) return name;
    }
    // A pump against open fluid offers that fluid.
    if (FluidBlock* block = fluidBlockAtPort()) return block->getFluidName();
    return std::nullopt;
}

FluidBlock* FluidLink::fluidBlockAtPort() const {
    // Links made without a world, such as dummyLink, have no cell to look at.
    if (!world) return nullptr;
    return dynamic_cast<FluidBlock*>(world->getBlockAt(Wiring::Position(portPos.x, portPos.y, portPos.z)));
}

int FluidLink::pullFluid(const std::string& name, int amount) {
    // Without this, a negative amount could get as far as the fluid block and raise its meta
    // instead of lowering it.
    if (amount <= 0) return 0;
    int taken = 0;
    for (const Endpoint& endpoint : endpoints) {
        std::shared_ptr<Machine> machine = endpoint.machine.lock();
        FluidComponent* fluid = machine ? machine->tryGetComponent<FluidComponent>() : nullptr;
        if (fluid) taken += fluid->pullFluid(endpoint.side, name, amount - taken);
        if (taken == amount) return taken;
    }
    // Then the fluid block at the port's cell, whatever fluid it holds.
    FluidBlock* block = fluidBlockAtPort();
    if (!block) return taken;
    Wiring::Position at(portPos.x, portPos.y, portPos.z);
    // A block holds one unit more than its meta: meta 3 is 4 units, so taking 3 leaves 1 unit,
    // written back as meta 0. Taking all 4 has no meta to stand for it, so the block is replaced
    // instead.
    int units = world->getBlockMeta(at).value_or(0) + 1;
    int fromBlock = std::min(amount - taken, units);
    if (fromBlock == units) world->setBlockAt(at, 0, 0, true);
    else world->setBlockMeta(at, static_cast<uint8_t>(units - fromBlock - 1), false);
    return taken + fromBlock;
}

int FluidLink::pushFluid(const std::string& name, int amount) {
    int delivered = 0;
    for (const Endpoint& endpoint : endpoints) {
        if (delivered == amount) break;
        std::shared_ptr<Machine> machine = endpoint.machine.lock();
        FluidComponent* fluid = machine ? machine->tryGetComponent<FluidComponent>() : nullptr;
        if (fluid) delivered += fluid->pushFluid(endpoint.side, name, amount - delivered);
    }
    // What no endpoint took stays with the caller; pushing does not place fluid in the port's
    // cell.
    return delivered;
}
