#pragma once
// Survival generation stage: surface, soil and sea water of the chunks from z = -16 up.
class Chunk;
class SurvivalWorldGenerator;

class TerrainGenerator {
public:
    explicit TerrainGenerator(SurvivalWorldGenerator& generator) : generator(generator) {}
    // Writes only into the given chunk; called from several threads at once.
    void generate(Chunk& chunk);

private:
    SurvivalWorldGenerator& generator;
};
