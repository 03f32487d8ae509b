#pragma once
// The wiring of electric wires; a block whose name (past "main:") ends in "Wire" is one of its cells.
#include <cstdint>
#include <memory>
#include <string>

#include "World/ElectricLink.h"
#include "World/LinkedWiring.h"

class ElectricWiring : public LinkedWiring<ElectricLink> {
public:
    static const char* const compName;
    static uint64_t compIndex;

    ElectricWiring() = default;
    ElectricWiring(const uint8_t* data, size_t length);
    ~ElectricWiring() override;

    bool isWalkableBlock(LocalWorld& world, int blockId) override;
    std::string getDumpDirName() override;
};
