/*
 * Names the data cable wiring as a component and decides which blocks its network runs through.
 */
#include "World/DataWiring.h"

#include "World/LocalWorld.h"
#include "blocks/Block.h"

const char* const DataWiring::compName = "main:dataWiring";
uint64_t DataWiring::compIndex = ~uint64_t(0);

DataWiring::DataWiring(const uint8_t* data, size_t length) : LinkedWiring(data, length) {}

DataWiring::~DataWiring() = default;

bool DataWiring::isWalkableBlock(LocalWorld& world, int blockId) {
    // The whole name has to match, the "main:" prefix included.
    return world.getBlockById(blockId).getName() == "main:dataCable";
}

std::string DataWiring::getDumpDirName() {
    return "DataWiring";
}
