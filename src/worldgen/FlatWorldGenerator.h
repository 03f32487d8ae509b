#pragma once
// Uniform layers of blocks below the plane z = 0, the top layer first, over
// an endless bottom block; air at and above z = 0.
#include <cstdint>
#include <string>
#include <vector>

#include "serial/SerialRecord.h"
#include "worldgen/WorldGenerator.h"

class World;

class FlatWorldGenerator : public WorldGenerator {
public:
    struct LayerSpec {
        std::string blockName;
        // Block levels; 0 gives a layer without levels.
        uint32_t thickness = 0;
        SERIAL_FIELDS(blockName, thickness)
        bool operator==(const LayerSpec&) const = default;
    };

    // Resolves the block names through the world's block table, which holds
    // every registered block.
    FlatWorldGenerator(const World& world, const std::vector<LayerSpec>& layers, const std::string& bottomBlock);

    void generateChunk(Chunk& chunk) override;
    // Seed 0: every flat world has the same weather.
    GeneratorNode getWeatherGenNode() const override { return GeneratorNode(0); }

    // The block id of the level at world height z (air, id 0, at and above 0).
    int getBlockIdAt(int32_t z) const;
    // The block id of each of the 16 levels of the chunk whose lowest level is
    // at `originZ`, bottom first.
    void getChunkLevels(int32_t originZ, int (&levels)[16]) const;

private:
    // The layers in compact form: a layer covers the depths up to (not
    // including) its `endDepth`, so a thickness never costs memory or time.
    struct Level {
        uint64_t endDepth;
        int blockId;
    };
    std::vector<Level> levelBlocks;
    int bottomBlockId;
};
