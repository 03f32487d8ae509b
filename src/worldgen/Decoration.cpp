/*
 * Puts decoration blocks into a single chunk, turning world positions into local ones and looking
 * up the block's id by name only for cells inside.
 */
#include "worldgen/Decoration.h"

#include "World/Chunk.h"
#include "worldgen/SurvivalWorldGenerator.h"

Decoration::Builder::Builder(SurvivalWorldGenerator& generator, Chunk& chunk)
    : generator(generator), chunk(chunk), origin(chunk.getPosition()) {}

void Decoration::Builder::place(const World::Position& position, const std::string& blockName, uint8_t meta) {
    // Wrapped differences: a cell outside the chunk gives 16 or more.
    auto x = static_cast<uint32_t>(static_cast<int>(position.x - origin.x));
    auto y = static_cast<uint32_t>(static_cast<int>(position.y - origin.y));
    auto z = static_cast<uint32_t>(static_cast<int>(position.z - origin.z));
    // One test covers three axes: a bit above the lowest four in x, y or z makes the combined
    // value at least 16.
    if ((x | y | z) >= 16) return;
    chunk.setBlockAndMeta({static_cast<int>(x), static_cast<int>(y), static_cast<int>(z)},
                          generator.getWorld().getBlockId(blockName), meta);
}
