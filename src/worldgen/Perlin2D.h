#pragma once
// Two-dimensional gradient noise over block coordinates: octave n has a
// lattice of 32 << n blocks, and each lattice point an angle drawn from the
// seed node. Angles are cached for the life of the object, so one object must
// not be sampled from two threads at once.
#include <cstdint>
#include <unordered_map>

#include "worldgen/GeneratorNode.h"

class Perlin2D {
public:
    explicit Perlin2D(GeneratorNode node) : node(node) {}

    // One octave at a block position, about -1 to 1; 0 at the octave's lattice points.
    float sample(int32_t x, int32_t y, unsigned octave);
    // The sum of `octaves` octaves, finest first, the amplitude multiplied by
    // `factor` after each.
    float sampleFractal(int32_t x, int32_t y, unsigned octaves, float amplitude, float factor);

    // The angle of a lattice point (coordinates are multiples of at least 32,
    // so the octave fits in the low bits of the key).
    float getAngleAt(uint32_t x, uint32_t y, unsigned octave);
    // The same angle, computed without the cache.
    float computeAngle(uint32_t x, uint32_t y, unsigned octave) const;

    // sample(x, y, octave) at countX × countY columns from (x0, y0) in steps of
    // `step` blocks (coordinates wrap at 32 bits), row by row into out. The
    // lattice angles are computed for the call alone, so the cache is neither
    // read nor filled and one object may be sampled this way from several
    // threads at once. The results are the same floats as sample's.
    void sampleArea(int32_t x0, int32_t y0, uint32_t step, uint32_t countX, uint32_t countY, unsigned octave,
                    float* out) const;
    static float evaluateVector(float dx, float dy, float angle);
    // Linear interpolation at smoothstep(t).
    static float interpolate(float a, float b, float t);

private:
    GeneratorNode node;
    std::unordered_map<uint64_t, float> angleCache;
};
