#pragma once
// Survival generation stage: the ringwoodite layer and the mantle below it.
class Chunk;
class SurvivalWorldGenerator;

class MantleGenerator {
public:
    explicit MantleGenerator(SurvivalWorldGenerator& generator) : generator(generator) {}
    // Writes only into the given chunk; called from several threads at once.
    void generate(Chunk& chunk);

private:
    SurvivalWorldGenerator& generator;
};
