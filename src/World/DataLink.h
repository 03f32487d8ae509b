#pragma once
// What one machine side sees of a data cable network: the machines at the
// other ends and the four on/off channels they send.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>
#include <glm/vec3.hpp>

#include "core/Flags.h"
#include "World/LinkEndpointList.h"
#include "World/Wiring.h"
#include "core/Side.h"
#include "serial/SerialCodec.h"

class LocalWorld;
class Machine;
class WorldGridNode;

class DataLink {
public:
    enum class Channel : uint8_t { Channel0 = 0, Channel1 = 1, Channel2 = 2, Channel3 = 3 };
    using Channels = Flags<Channel, uint8_t>;
    struct Endpoint {
        std::weak_ptr<Machine> machine;
        Side side{0};
    };

    DataLink() = default;
    explicit DataLink(std::vector<Endpoint> endpoints) : endpoints(std::move(endpoints)) {}
    // The link of port `index` of the root's list: the machines at the
    // other ends of its connections, nearest first (without connections, a
    // machine standing in the port's own cell).
    DataLink(LocalWorld& world, const std::shared_ptr<WorldGridNode>& root, const Wiring::PortList& ports,
            uint64_t index);

    // What each port of a list offers its links as a connection's target,
    // resolved once for all of them; and the link of port `index` built
    // from it, the same as the one above.
    using Targets = LinkEndpointList<Endpoint>::Targets;
    static Targets resolveTargets(LocalWorld& world, const Wiring::PortList& ports);
    DataLink(LocalWorld& world, const Wiring::PortList& ports, uint64_t index, const Targets& targets);

    // The link in front of the machine's side; the empty link when none.
    static std::shared_ptr<DataLink> get(Machine& machine, Side side);
    // Adds the channels of every endpoint that sends toward the network:
    // its output side faces it, or it uses one side for both.
    void combineStates(Channels& channels) const;
    const LinkEndpointList<Endpoint>& getEndpoints() const { return endpoints; }
    const glm::ivec3& getPortPos() const { return portPos; }
    Side getPortSide() const { return portSide; }

    static const std::shared_ptr<DataLink> dummyLink;

private:
    LinkEndpointList<Endpoint> endpoints;
    glm::ivec3 portPos{0};
    Side portSide{0};
};

// One byte; a number above 3 is no channel, and decoding it fails instead of
// handing on a value that would shift past the channel set.
template<>
struct SerialCodec<DataLink::Channel> : BoundedEnumSerialCodec<DataLink::Channel, 3> {};
