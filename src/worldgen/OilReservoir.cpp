/*
 * Builds the pool in two passes over nested boxes and limits it to cells topped with sand.
 */
#include "worldgen/OilReservoir.h"

void OilReservoir::build(ISculptor& sculptor, GeneratorNode, const World::Position& position) const {
    for (int32_t dz = -7; dz <= -1; ++dz)
        for (int32_t dy = -1; dy <= 4; ++dy)
            for (int32_t dx = -1; dx <= 4; ++dx)
                sculptor.place({position.x + dx, position.y + dy, position.z + dz}, "main:sand", 0);
    // Must follow the sand: these 4 x 4 x 6 blocks replace the box's inside, leaving walls one
    // block thick and a floor at -7.
    for (int32_t dz = -6; dz <= -1; ++dz)
        for (int32_t dy = 0; dy <= 3; ++dy)
            for (int32_t dx = 0; dx <= 3; ++dx)
                sculptor.place({position.x + dx, position.y + dy, position.z + dz}, "main:oilBlock", 255);
}

double OilReservoir::getAverageDensity(const TerrainGenerator::Cell& cell, GeneratorNode) const {
    return cell.topBlock == sandId ? 0.1 : 0.0;
}
