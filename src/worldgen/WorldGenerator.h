#pragma once
// Fills the chunks of a world that the world store does not hold yet. Called
// from several worker threads at once, each with its own chunk.
#include <cstddef>

#include "worldgen/GeneratorNode.h"

class Chunk;

class WorldGenerator {
public:
    virtual ~WorldGenerator() = default;
    // Fills the cells of an empty (all air) chunk.
    virtual void generateChunk(Chunk& chunk) = 0;
    // The seed node the world's weather is drawn from.
    virtual GeneratorNode getWeatherGenNode() const = 0;
    // Drops what the generator keeps for later chunks (computed grids and
    // lists) that nobody asked for since the previous call; the world calls
    // it now and then. Answers how many went.
    virtual size_t dropUnusedCaches() { return 0; }
};
