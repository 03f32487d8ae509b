#include "worldgen/FlatWorldGenerator.h"

#include <algorithm>

#include "World/Chunk.h"
#include "World/World.h"
#include "core/Log.h"

FlatWorldGenerator::FlatWorldGenerator(const World& world, const std::vector<LayerSpec>& layers,
                                       const std::string& bottomBlock)
    : bottomBlockId(world.getBlockId(bottomBlock)) {
    uint64_t depth = 0;
    levelBlocks.reserve(layers.size());
    for (const LayerSpec& layer : layers) {
        if (layer.thickness == 0) continue;
        // At most 2^32 layers of 2^32 - 1 levels each: the sum cannot wrap.
        depth += layer.thickness;
        levelBlocks.push_back(Level{depth, world.getBlockId(layer.blockName)});
    }
}

int FlatWorldGenerator::getBlockIdAt(int32_t z) const {
    if (z >= 0) return 0;
    // z = -1 is depth 0.
    uint64_t depth = static_cast<uint64_t>(-static_cast<int64_t>(z) - 1);
    auto level = std::upper_bound(levelBlocks.begin(), levelBlocks.end(), depth,
                                  [](uint64_t d, const Level& entry) { return d < entry.endDepth; });
    return level == levelBlocks.end() ? bottomBlockId : level->blockId;
}

void FlatWorldGenerator::getChunkLevels(int32_t originZ, int (&levels)[16]) const {
    for (int32_t z = 0; z < 16; ++z) levels[z] = getBlockIdAt(originZ + z);
}

void FlatWorldGenerator::generateChunk(Chunk& chunk) {
    int32_t originZ = chunk.getPosition().z;
    if (originZ >= 0) return; // all air above the surface
    int levels[16];
    getChunkLevels(originZ, levels);
    // A chunk within one layer is that block throughout: air is what a new
    // chunk holds, anything else one palette entry.
    if (std::all_of(levels + 1, levels + 16, [&](int id) { return id == levels[0]; })) {
        if (levels[0] != 0) chunk.prefill(levels[0], 0);
        return;
    }
    for (int z = 0; z < 16; ++z)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) chunk.setBlockAndMeta({x, y, z}, levels[z], 0);
}
