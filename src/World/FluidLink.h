#pragma once
// What one machine side sees of its pipe network: the machines at the other
// ends, nearest first, each with the face it turns to the network.
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <glm/vec3.hpp>

#include "World/LinkEndpointList.h"
#include "World/Wiring.h"
#include "core/Side.h"

class FluidBlock;
class LocalWorld;
class Machine;
class WorldGridNode;

class FluidLink {
public:
    struct Endpoint {
        std::weak_ptr<Machine> machine;
        Side side{0};
    };

    FluidLink() = default;
    explicit FluidLink(std::vector<Endpoint> endpoints) : endpoints(std::move(endpoints)) {}
    // The link of port `index` of the root's list: the machines at the
    // other ends of its connections, nearest first (without connections, a
    // machine standing in the port's own cell).
    FluidLink(LocalWorld& world, const std::shared_ptr<WorldGridNode>& root, const Wiring::PortList& ports,
            uint64_t index);

    // What each port of a list offers its links as a connection's target,
    // resolved once for all of them; and the link of port `index` built
    // from it, the same as the one above.
    using Targets = LinkEndpointList<Endpoint>::Targets;
    static Targets resolveTargets(LocalWorld& world, const Wiring::PortList& ports);
    FluidLink(LocalWorld& world, const Wiring::PortList& ports, uint64_t index, const Targets& targets);

    // The link in front of the machine's side; the empty link when none.
    static std::shared_ptr<FluidLink> get(Machine& machine, Side side);
    // The first endpoint's default fluid, else the fluid of a fluid block
    // standing in the port's cell.
    std::optional<std::string> getDefaultFluid() const;
    // Fluid taken from, or delivered to, the endpoints in order; pulling
    // then takes units of a fluid block standing in the port's cell.
    int pullFluid(const std::string& fluid, int amount);
    int pushFluid(const std::string& fluid, int amount);
    const LinkEndpointList<Endpoint>& getEndpoints() const { return endpoints; }
    const glm::ivec3& getPortPos() const { return portPos; }
    Side getPortSide() const { return portSide; }

    static const std::shared_ptr<FluidLink> dummyLink;

private:
    // The fluid block standing in the port's cell, or null.
    FluidBlock* fluidBlockAtPort() const;

    LocalWorld* world = nullptr;
    LinkEndpointList<Endpoint> endpoints;
    glm::ivec3 portPos{0};
    Side portSide{0};
};
