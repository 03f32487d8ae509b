#include "World/FluidLink.h"

#include "World/FluidWiring.h"
#include "World/LocalWorld.h"
#include "World/WorldGridNode.h"
#include "machines/Machine.h"
#include "machines/components/FluidComponent.h"

const std::shared_ptr<FluidLink> FluidLink::dummyLink = std::make_shared<FluidLink>();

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
        if (std::optional<std::string> name = fluid->getDefaultFluidOnSide(endpoint.side)) return name;
    }
    return std::nullopt;
}

int FluidLink::pullFluid(const std::string& name, int amount) {
    int taken = 0;
    for (const Endpoint& endpoint : endpoints) {
        if (taken == amount) break;
        std::shared_ptr<Machine> machine = endpoint.machine.lock();
        FluidComponent* fluid = machine ? machine->tryGetComponent<FluidComponent>() : nullptr;
        if (fluid) taken += fluid->pullFluid(endpoint.side, name, amount - taken);
    }
    return taken;
}

int FluidLink::pushFluid(const std::string& name, int amount) {
    int delivered = 0;
    for (const Endpoint& endpoint : endpoints) {
        if (delivered == amount) break;
        std::shared_ptr<Machine> machine = endpoint.machine.lock();
        FluidComponent* fluid = machine ? machine->tryGetComponent<FluidComponent>() : nullptr;
        if (fluid) delivered += fluid->pushFluid(endpoint.side, name, amount - delivered);
    }
    return delivered;
}
