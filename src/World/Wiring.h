#pragma once
// The connectivity of one kind of network (electric wires, fluid pipes, data
// cables) in one grid node. This form keeps the machine ports registered at
// the node; the walks that join them into networks come with the wiring
// graph.
#include <cstdint>
#include <memory>
#include <vector>
#include <glm/vec3.hpp>

#include "World/WorldComponent.h"
#include "core/Side.h"
#include "core/cint.h"

class LocalWorld;
class WorldGridNode;

class Wiring : public WorldComponent {
public:
    using Position = glm::vec<3, cint<int>>;
    // A machine side joining the network: the cell in front of the side,
    // the face of that cell pointing back at the machine, and the machine.
    struct Port {
        glm::ivec3 pos{0};
        Side side{0};
        glm::ivec3 machinePos{0};
    };

    Wiring() = default;
    ~Wiring() override;

    // Registers or withdraws the machine's side as a port of this node.
    virtual void onMachineSidePlaced(LocalWorld& world, std::shared_ptr<WorldGridNode> node, const Position& machine,
                                     Side side);
    virtual void onMachineSideRemoved(LocalWorld& world, std::shared_ptr<WorldGridNode> node, const Position& machine,
                                      Side side);
    const std::vector<Port>& getPorts() const { return ports; }

protected:
    std::vector<Port> ports;
};
