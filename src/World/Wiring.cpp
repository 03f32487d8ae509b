#include "World/Wiring.h"

#include <algorithm>

Wiring::~Wiring() = default;

void Wiring::onMachineSidePlaced(LocalWorld&, std::shared_ptr<WorldGridNode>, const Position& machine, Side side) {
    glm::ivec3 at(machine.x, machine.y, machine.z);
    Position front = machine + side.out();
    Port port{glm::ivec3(front.x, front.y, front.z), side.opposite(), at};
    bool known = std::any_of(ports.begin(), ports.end(), [&](const Port& p) {
        return p.pos == port.pos && p.side == port.side && p.machinePos == port.machinePos;
    });
    if (!known) ports.push_back(port);
}

void Wiring::onMachineSideRemoved(LocalWorld&, std::shared_ptr<WorldGridNode>, const Position& machine, Side side) {
    Position front = machine + side.out();
    glm::ivec3 pos(front.x, front.y, front.z), at(machine.x, machine.y, machine.z);
    Side face = side.opposite();
    std::erase_if(ports, [&](const Port& p) { return p.pos == pos && p.side == face && p.machinePos == at; });
}
