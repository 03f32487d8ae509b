/*
 * Binds the shared wiring template to FluidLink, so that its getLink serves fluid links; the class
 * itself adds the block test, the component name and the dump directory.
 */
#pragma once
// The wiring of fluid pipes; its cells are "main:fluidPipe".
#include <cstdint>
#include <memory>
#include <string>

#include "World/FluidLink.h"
#include "World/LinkedWiring.h"

class FluidWiring : public LinkedWiring<FluidLink> {
public:
    static const char* const compName;
    static uint64_t compIndex;

    FluidWiring() = default;
    FluidWiring(const uint8_t* data, size_t length);
    ~FluidWiring() override;

    bool isWalkableBlock(LocalWorld& world, int blockId) override;
    std::string getDumpDirName() override;
};
