#pragma once
// Survival generation stage: caves carved into what the terrain and underground stages made.
class Chunk;
class SurvivalWorldGenerator;

class TunnelGenerator {
public:
    explicit TunnelGenerator(SurvivalWorldGenerator& generator) : generator(generator) {}
    // Writes only into the given chunk; called from several threads at once.
    void generate(Chunk& chunk);

private:
    SurvivalWorldGenerator& generator;
};
