#pragma once
// A block type each placed instance of which owns one machine. The local
// world alone calls initMachine, when the block is set or its chunk loads.
#include <memory>
#include <glm/vec3.hpp>

#include "core/cint.h"

class LocalWorld;
class Machine;

class IMachineBlock {
public:
    virtual ~IMachineBlock() = default;
    virtual std::shared_ptr<Machine> initMachine(LocalWorld& world, const glm::vec<3, cint<int>>& position) = 0;
};
