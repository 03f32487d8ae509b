/*
 * Ties the generation stages to one world and one seed. The constructor builds the stages, and
 * generateChunk then runs them on a chunk in the same order, so later stages work on top of what
 * earlier ones placed. The stages reach the world, the seed node and each other through the
 * reference to this object.
 */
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

// Each stage receives *this while construction is still going on: its constructor can use the
// world, the node and the stages made before it, but the pointers to later stages are still null.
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

// Defined here because the header only forward-declares the stages, and unique_ptr needs the
// complete types to delete them.
SurvivalWorldGenerator::~SurvivalWorldGenerator() = default;

void SurvivalWorldGenerator::generateChunk(Chunk& chunk) {
    terrain->generate(chunk);
    underground->generate(chunk);
    tunnels->generate(chunk);
    decorations->generate(chunk);
    mantle->generate(chunk);
}

const std::vector<std::string>& SurvivalWorldGenerator::getBlockNames() {
    // Built once, on the first call, so the returned reference stays valid until the program ends.
    static const std::vector<std::string> names = {
        "main:stone", "main:stoneMarble", "main:grass", "main:dirt", "main:clay", "main:waterBlock",
        "main:stoneLimestone", "main:stoneBasalt", "main:stoneGranite", "main:sand", "main:brownClay", "main:redClay",
        "main:redOrangeClay", "main:darkPinkClay", "main:darkRedClay", "main:darkBrownClay", "main:stoneCopperOre",
        "main:ironOre", "main:coalOre", "main:leadOreX", "main:stoneTinOre", "main:siliconOreX", "main:silverOreX",
        "main:uraniumOreMantle", "main:diamondOreX", "main:nickelOre", "main:goldOreX", "main:ringwoodite",
        "main:quartzCrystal", "main:emeraldCrystal", "main:lapisCrystal", "main:oakLog", "main:birchLog",
        "main:rubberLog", "main:cactusLog", "main:mapleLog", "main:appleLog", "main:pineLog", "main:leaves",
        "main:mapleLeaves", "main:appleFruit", "main:oilBlock", "main:tulip", "main:pebble", "main:tallGrass",
        "main:oysterMushroom", "main:mycenaMushroom", "main:agaricMushroom",
    };
    return names;
}

GeneratorNode SurvivalWorldGenerator::getWeatherGenNode() const { return node(weatherKey); }

// The cluster caches are dropped through a static function, not through this object's underground
// stage; the result is the sum of the four counts.
size_t SurvivalWorldGenerator::dropUnusedCaches() {
    return terrain->dropUnusedGrids() + tunnels->dropUnusedGrids() + decorations->dropUnusedLists() +
           UndergroundGenerator::dropUnusedClusterCaches();
}
