#pragma once
// Survival generation stage: the three-block ringwoodite layer at z = -128 to
// -126, and below it at most one crystal per chunk, on a free cell resting
// against solid rock.
#include "worldgen/GeneratorNode.h"

class Chunk;
class SurvivalWorldGenerator;

class MantleGenerator {
public:
    explicit MantleGenerator(SurvivalWorldGenerator& generator);
    // Writes only into the given chunk; called from several threads at once.
    void generate(Chunk& chunk);

private:
    SurvivalWorldGenerator& generator;
    GeneratorNode node;
    int ringwooditeId, quartzId, emeraldId, lapisId;
};
