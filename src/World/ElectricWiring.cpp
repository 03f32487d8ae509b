/*
 * Names the electric wiring as a component and decides which blocks its network runs through.
 */
#include "World/ElectricWiring.h"

#include "World/LocalWorld.h"
#include "blocks/Block.h"

const char* const ElectricWiring::compName = "main:electricWiring";
uint64_t ElectricWiring::compIndex = ~uint64_t(0);

ElectricWiring::ElectricWiring(const uint8_t* data, size_t length) : LinkedWiring(data, length) {}

ElectricWiring::~ElectricWiring() = default;

bool ElectricWiring::isWalkableBlock(LocalWorld& world, int blockId) {
    // A suffix test, so blocks of different names can belong to the same network.
    return world.getBlockById(blockId).isSuffixed("Wire");
}

std::string ElectricWiring::getDumpDirName() {
    return "ElectricWiring";
}
