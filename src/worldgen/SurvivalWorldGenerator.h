#pragma once
// Generated terrain from a 64-bit seed: five stages run in a fixed order on
// every new chunk, each drawing from the seed tree rooted at the world seed.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "worldgen/WorldGenerator.h"

class DecorationGenerator;
class MantleGenerator;
class TerrainGenerator;
class TunnelGenerator;
class UndergroundGenerator;
class World;

class SurvivalWorldGenerator : public WorldGenerator {
public:
    // The world's block table must hold every name of getBlockNames().
    SurvivalWorldGenerator(World& world, uint64_t seed);
    ~SurvivalWorldGenerator() override;

    // Terrain, underground, tunnels, decorations, mantle.
    void generateChunk(Chunk& chunk) override;
    GeneratorNode getWeatherGenNode() const override;
    // Terrain grids, cave regions, decoration lists and ore clusters.
    size_t dropUnusedCaches() override;

    World& getWorld() const { return world; }
    const GeneratorNode& getNode() const { return node; }
    int getStoneId() const { return stoneId; }
    int getMarbleId() const { return marbleId; }

    TerrainGenerator& getTerrain() const { return *terrain; }
    UndergroundGenerator& getUnderground() const { return *underground; }
    TunnelGenerator& getTunnels() const { return *tunnels; }
    DecorationGenerator& getDecorations() const { return *decorations; }
    MantleGenerator& getMantle() const { return *mantle; }

    // The blocks the stages place.
    static const std::vector<std::string>& getBlockNames();

private:
    World& world;
    GeneratorNode node;
    int stoneId;
    int marbleId;
    std::unique_ptr<TerrainGenerator> terrain;
    std::unique_ptr<UndergroundGenerator> underground;
    std::unique_ptr<TunnelGenerator> tunnels;
    std::unique_ptr<DecorationGenerator> decorations;
    std::unique_ptr<MantleGenerator> mantle;
};
