#pragma once
// Building a link's endpoints from a port of the root's list, shared by the
// three link classes.
#include <memory>
#include <vector>

#include "World/LocalWorld.h"
#include "World/Wiring.h"
#include "machines/Machine.h"

// Without connections: a machine standing in the port's own cell (two
// machines face to face), whatever it is. Otherwise the machine of every
// connected port that `accepts` it, nearest first, with the face it turns
// to the network.
template <typename Endpoint, typename Accept>
std::vector<Endpoint> buildLinkEndpoints(LocalWorld& world, const Wiring::PortList& ports, uint64_t index,
                                         Accept accepts) {
    using Position = Wiring::Position;
    std::vector<Endpoint> endpoints;
    const Wiring::Port& port = ports[index];
    if (port.connections.empty()) {
        if (std::shared_ptr<Machine> machine = world.getMachine(Position(port.pos.x, port.pos.y, port.pos.z)))
            endpoints.push_back(Endpoint{machine, port.side});
        return endpoints;
    }
    endpoints.reserve(port.connections.size());
    for (const Wiring::Connection& connection : port.connections) {
        if (connection.index >= ports.size()) continue;
        const Wiring::Port& target = ports[connection.index];
        std::shared_ptr<Machine> machine =
            world.getMachine(Position(target.machinePos.x, target.machinePos.y, target.machinePos.z));
        Side face = target.side.opposite();
        if (machine && accepts(*machine, face)) endpoints.push_back(Endpoint{machine, face});
    }
    return endpoints;
}
