/*
 * Draws a pine's height, tier length and crown depth from three numbers of the node, then places
 * it level by level from the ground up, with one last leaf block above the log.
 */
#include "worldgen/PineTree.h"

void PineTree::build(ISculptor& sculptor, GeneratorNode node, const World::Position& position) const {
    auto height = static_cast<int32_t>(node[0] % 10) + 20;
    auto period = static_cast<int32_t>(node[2] & 1) + 3;
    int32_t crown = period * (static_cast<int32_t>(node[1] % 3) + 3);
    for (int32_t i = 0; i < height; ++i) {
        World::Position level{position.x, position.y, position.z + i};
        int32_t s = height - i;
        if (s < crown) {
            // With period 3, s = 1, 2, 3, 4 gives half 1, 2, 0, 1: a tier widens downwards, then
            // starts again at the trunk.
            int32_t half = s % period;
            for (int32_t dy = -half; dy <= half; ++dy)
                for (int32_t dx = -half; dx <= half; ++dx)
                    sculptor.place({level.x + dx, level.y + dy, level.z}, "main:leaves", 0);
        }
        sculptor.place(level, "main:pineLog", 1);
    }
    sculptor.place({position.x, position.y, position.z + height}, "main:leaves", 0);
}

double PineTree::getAverageDensity(const TerrainGenerator::Cell& cell, GeneratorNode) const {
    return cell.topBlock == grassId && cell.topZ > 23 ? static_cast<double>(cell.fertility) : 0.0;
}
