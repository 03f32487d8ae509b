#pragma once
// Building a link's endpoints from a port of the root's list, shared by the
// three link classes.
#include <memory>
#include <optional>
#include <vector>

#include "World/LinkEndpointList.h"
#include "World/LocalWorld.h"
#include "World/Wiring.h"
#include "machines/Machine.h"

// A port without connections links the machine standing in its own cell
// (two machines face to face), whatever it is.
template <typename Endpoint>
std::vector<Endpoint> faceToFaceEndpoints(LocalWorld& world, const Wiring::Port& port) {
    std::vector<Endpoint> endpoints;
    if (std::shared_ptr<Machine> machine = world.getMachine(Wiring::Position(port.pos.x, port.pos.y, port.pos.z)))
        endpoints.push_back(Endpoint{machine, port.side});
    return endpoints;
}

// Without connections: the face-to-face machine. Otherwise the machine of every
// connected port that `accepts` it, nearest first, with the face it turns
// to the network.
template <typename Endpoint, typename Accept>
std::vector<Endpoint> buildLinkEndpoints(LocalWorld& world, const Wiring::PortList& ports, uint64_t index,
                                         Accept accepts) {
    using Position = Wiring::Position;
    std::vector<Endpoint> endpoints;
    const Wiring::Port& port = ports[index];
    if (port.connections.empty()) return faceToFaceEndpoints<Endpoint>(world, port);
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

// What each port of a list offers the links built from that list as a
// connection's target: its machine with the face it turns to the network,
// when the link `accepts` it. Looked up once per port for all the links of
// the list instead of once per connection of every link.
template <typename Endpoint, typename Accept>
typename LinkEndpointList<Endpoint>::Targets resolveLinkTargets(LocalWorld& world, const Wiring::PortList& ports,
                                                                Accept accepts) {
    using Position = Wiring::Position;
    using Targets = typename LinkEndpointList<Endpoint>::Targets;
    auto pool = std::make_shared<std::vector<Endpoint>>();
    Targets targets;
    targets.of.assign(ports.size(), Targets::none);
    for (size_t k = 0; k < ports.size(); ++k) {
        const Wiring::Port& target = ports[k];
        std::shared_ptr<Machine> machine =
            world.getMachine(Position(target.machinePos.x, target.machinePos.y, target.machinePos.z));
        Side face = target.side.opposite();
        if (!machine || !accepts(*machine, face)) continue;
        targets.of[k] = static_cast<uint32_t>(pool->size());
        pool->push_back(Endpoint{machine, face});
    }
    targets.pool = std::move(pool);
    return targets;
}

// The endpoints buildLinkEndpoints gives, from the list's resolved targets.
template <typename Endpoint>
LinkEndpointList<Endpoint> linkEndpointsFromTargets(LocalWorld& world, const Wiring::PortList& ports, uint64_t index,
                                                    const typename LinkEndpointList<Endpoint>::Targets& targets) {
    using Targets = typename LinkEndpointList<Endpoint>::Targets;
    const Wiring::Port& port = ports[index];
    if (port.connections.empty()) return LinkEndpointList<Endpoint>(faceToFaceEndpoints<Endpoint>(world, port));
    size_t picked = 0;
    std::vector<uint32_t> picks;
    if (const Wiring::Connections::Rename* pending = port.connections.pendingRename()) {
        // A rename not written yet, read through.
        const Wiring::Connections::Rename& rename = *pending;
        Wiring::Connections source = port.connections.pendingSource();
        picks.resize(source.size());
        for (const Wiring::Connection& connection : source) {
            uint64_t own = connection.index < rename.size() ? rename[connection.index] : Wiring::Connections::dropped;
            uint32_t pick = own < targets.of.size() ? targets.of[own] : Targets::none;
            picks[picked] = pick;
            picked += pick != Targets::none;
        }
    } else {
        picks.resize(port.connections.size());
        for (const Wiring::Connection& connection : port.connections) {
            uint32_t pick = connection.index < targets.of.size() ? targets.of[connection.index] : Targets::none;
            picks[picked] = pick;
            picked += pick != Targets::none;
        }
    }
    picks.resize(picked);
    return LinkEndpointList<Endpoint>(targets.pool, std::move(picks));
}
