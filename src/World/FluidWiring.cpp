/*
 * Names the fluid pipe wiring as a component and decides which blocks its network runs through.
 */
#include "World/FluidWiring.h"

#include "World/LocalWorld.h"
#include "blocks/Block.h"

const char* const FluidWiring::compName = "main:fluidWiring";
uint64_t FluidWiring::compIndex = ~uint64_t(0);

FluidWiring::FluidWiring(const uint8_t* data, size_t length) : LinkedWiring(data, length) {}

FluidWiring::~FluidWiring() = default;

bool FluidWiring::isWalkableBlock(LocalWorld& world, int blockId) {
    // Only this exact name counts, so a fluid block itself does not carry the network on.
    return world.getBlockById(blockId).getName() == "main:fluidPipe";
}

std::string FluidWiring::getDumpDirName() {
    return "FluidWiring";
}
