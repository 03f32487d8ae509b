#include "worldgen/TunnelGenerator.h"

// The stage's rules come with the survival terrain; until then it leaves the chunk as it is.
void TunnelGenerator::generate(Chunk& chunk) {
    (void)generator;
    (void)chunk;
}
