#pragma once
// What one machine side sees of its electric network: the machines at the
// other ends, nearest first, each with the face it turns to the network.
#include <memory>
#include <optional>
#include <vector>
#include <glm/vec3.hpp>

#include "World/LinkEndpointList.h"
#include "World/Wiring.h"
#include "core/Side.h"

class LocalWorld;
class Machine;
class WorldGridNode;

class ElectricLink {
public:
    struct Endpoint {
        std::weak_ptr<Machine> machine;
        Side side{0};
    };

    ElectricLink() = default;
    explicit ElectricLink(std::vector<Endpoint> endpoints) : endpoints(std::move(endpoints)) {}
    // The link of port `index` of the root's list: the machines at the
    // other ends of its connections, nearest first (without connections, a
    // machine standing in the port's own cell).
    ElectricLink(LocalWorld& world, const std::shared_ptr<WorldGridNode>& root, const Wiring::PortList& ports,
            uint64_t index);

    // What each port of a list offers its links as a connection's target,
    // resolved once for all of them; and the link of port `index` built
    // from it, the same as the one above.
    using Targets = LinkEndpointList<Endpoint>::Targets;
    static Targets resolveTargets(LocalWorld& world, const Wiring::PortList& ports);
    ElectricLink(LocalWorld& world, const Wiring::PortList& ports, uint64_t index, const Targets& targets);

    // The link in front of the machine's side; the empty link when none.
    static std::shared_ptr<ElectricLink> get(Machine& machine, Side side);
    // Energy drawn from the endpoints in order, at most `amount`.
    int drainEnergy(int amount);
    const LinkEndpointList<Endpoint>& getEndpoints() const { return endpoints; }
    const glm::ivec3& getPortPos() const { return portPos; }
    Side getPortSide() const { return portSide; }

    // Moves nothing.
    static const std::shared_ptr<ElectricLink> dummyLink;

private:
    LinkEndpointList<Endpoint> endpoints;
    glm::ivec3 portPos{0};
    Side portSide{0};
};
