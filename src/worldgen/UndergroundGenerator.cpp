#include "worldgen/UndergroundGenerator.h"

// The stage's rules come with the survival terrain; until then it leaves the chunk as it is.
void UndergroundGenerator::generate(Chunk& chunk) {
    (void)generator;
    (void)chunk;
}
