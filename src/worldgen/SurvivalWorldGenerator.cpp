#include "worldgen/SurvivalWorldGenerator.h"

#include "World/World.h"
#include "worldgen/DecorationGenerator.h"
#include "worldgen/MantleGenerator.h"
#include "worldgen/TerrainGenerator.h"
#include "worldgen/TunnelGenerator.h"
#include "worldgen/UndergroundGenerator.h"

namespace {
constexpr uint64_t weatherKey = 0x235E9E22A3F50F40;
}

SurvivalWorldGenerator::SurvivalWorldGenerator(World& world, uint64_t seed)
    : world(world), node(seed), stoneId(world.getBlockId("main:stone")),
      marbleId(world.getBlockId("main:stoneMarble")) {
    // Stages may read what earlier ones built, so they are made in run order.
    terrain = std::make_unique<TerrainGenerator>(*this);
    underground = std::make_unique<UndergroundGenerator>(*this);
    tunnels = std::make_unique<TunnelGenerator>(*this);
    decorations = std::make_unique<DecorationGenerator>(*this);
    mantle = std::make_unique<MantleGenerator>(*this);
}

SurvivalWorldGenerator::~SurvivalWorldGenerator() = default;

void SurvivalWorldGenerator::generateChunk(Chunk& chunk) {
    terrain->generate(chunk);
    underground->generate(chunk);
    tunnels->generate(chunk);
    decorations->generate(chunk);
    mantle->generate(chunk);
}

GeneratorNode SurvivalWorldGenerator::getWeatherGenNode() const { return node(weatherKey); }
