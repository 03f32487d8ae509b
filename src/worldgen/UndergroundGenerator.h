#pragma once
// Survival generation stage: stone or marble fill and ore clusters of the deep chunks.
class Chunk;
class SurvivalWorldGenerator;

class UndergroundGenerator {
public:
    explicit UndergroundGenerator(SurvivalWorldGenerator& generator) : generator(generator) {}
    // Writes only into the given chunk; called from several threads at once.
    void generate(Chunk& chunk);

private:
    SurvivalWorldGenerator& generator;
};
