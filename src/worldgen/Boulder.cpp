/*
 * Fills a ball of cells around the base. Radius and ores come from the node alone, so every chunk
 * that builds the boulder again gets matching parts.
 */
#include "worldgen/Boulder.h"

#include <cmath>
#include <string>

namespace {
// Made once: the names are handed to the sculptor for every cell.
const std::string boulderBlocks[] = {"main:stoneCopperOre", "main:ironOre",          "main:stoneBasalt",
                                     "main:diamondOreX",    "main:uraniumOreMantle", "main:stone"};
} // namespace

void Boulder::build(ISculptor& sculptor, GeneratorNode node, const World::Position& centre) const {
    // Two seed bits give 0 to 3, so the radius is 2 to 5; a larger one would need a larger
    // getReach.
    auto r = static_cast<int32_t>((node.getSeed() >> 32) & 3) + 2;
    for (int32_t dz = -r; dz <= r; ++dz)
        for (int32_t dy = -r; dy <= r; ++dy)
            for (int32_t dx = -r; dx <= r; ++dx) {
                if (dx * dx + dy * dy + dz * dz > r * r) continue;
                // The index is a signed number widened to 64 bits.
                uint64_t m = node[static_cast<uint64_t>(static_cast<int64_t>(dx + 6 * dy + 36 * dz))] % 1000;
                int kind = m <= 15 ? 0 : m <= 23 ? 1 : m <= 27 ? 2 : m <= 29 ? 3 : m == 30 ? 4 : 5;
                sculptor.place({centre.x + dx, centre.y + dy, centre.z + dz}, boulderBlocks[kind], 0);
            }
}

double Boulder::getAverageDensity(const TerrainGenerator::Cell& cell, GeneratorNode) const {
    // Falls by a factor of e for every 5 levels of topZ and is zero at humidity 1.
    return std::exp(-0.2 * cell.topZ) * (1.0 - cell.humidity) * 0.05 * cell.bumpiness;
}
