#pragma once
// The second base of every machine block class: its initMachine makes a new
// M at the position. A block class declares the instance it uses with
// `extern template class MachineBlockMixin<M>;` in its header and defines it
// in its source, where M is complete, so that users of the block class need
// not see the machine.
#include <memory>

#include "blocks/kinds/IMachineBlock.h"
#include "machines/MachineArena.h"

template <typename M>
class MachineBlockMixin : public IMachineBlock {
public:
    std::shared_ptr<Machine> initMachine(LocalWorld& world, const glm::vec<3, cint<int>>& position) override;
};

template <typename M>
std::shared_ptr<Machine> MachineBlockMixin<M>::initMachine(LocalWorld& world, const glm::vec<3, cint<int>>& position) {
    // In the machines' arena, so that the pass finds it next to the machine
    // made before it.
    return std::allocate_shared<M>(MachineAllocator<M>(), world, position);
}
