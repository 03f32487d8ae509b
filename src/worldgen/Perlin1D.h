#pragma once
// One-dimensional gradient noise with quintic fading: a gradient in [-1, 1)
// at every integer lattice point, drawn from a seed node.
#include <cstdint>

#include "worldgen/GeneratorNode.h"

class Perlin1D {
public:
    explicit Perlin1D(GeneratorNode node) : node(node) {}

    // The gradient at lattice point i, in [-1, 1).
    float getControlPoint(uint64_t i) const;
    // The noise at i + x, x in [0, 1); 0 at every lattice point.
    float sample(uint64_t i, float x) const;

    // 6x^5 - 15x^4 + 10x^3.
    static float fade(float x) { return ((6 * x - 15) * x + 10) * (x * x * x); }
    static float lerp(float a, float b, float t) { return (b - a) * t + a; }

private:
    GeneratorNode node;
};
