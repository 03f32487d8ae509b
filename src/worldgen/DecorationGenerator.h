#pragma once
// Survival generation stage: trees, plants, boulders and oil reservoirs.
class Chunk;
class SurvivalWorldGenerator;

class DecorationGenerator {
public:
    explicit DecorationGenerator(SurvivalWorldGenerator& generator) : generator(generator) {}
    // Writes only into the given chunk; called from several threads at once.
    void generate(Chunk& chunk);

private:
    SurvivalWorldGenerator& generator;
};
