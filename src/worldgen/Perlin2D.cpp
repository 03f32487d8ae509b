#include "worldgen/Perlin2D.h"

#include <cmath>

#include "core/MathUtil.h"

float Perlin2D::getAngleAt(uint32_t x, uint32_t y, unsigned octave) {
    uint64_t key = (static_cast<uint64_t>(x) << 32) | y | octave;
    auto [it, inserted] = angleCache.try_emplace(key, 0.0f);
    // 6.28 rather than 2 pi: the angles are part of every generated world.
    if (inserted) it->second = static_cast<float>(static_cast<double>(node[key] & 0xFFFF) * 6.28 / 65535.0);
    return it->second;
}

float Perlin2D::evaluateVector(float dx, float dy, float angle) {
    return std::sin(angle) * dx + std::cos(angle) * dy;
}

float Perlin2D::interpolate(float a, float b, float t) {
    return std::lerp(a, b, smoothstep(t));
}

float Perlin2D::sample(int32_t x, int32_t y, unsigned octave) {
    uint32_t cell = 32u << octave;
    uint32_t mask = cell - 1;
    uint32_t ux = static_cast<uint32_t>(x);
    uint32_t uy = static_cast<uint32_t>(y);
    uint32_t x0 = ux & ~mask;
    uint32_t y0 = uy & ~mask;
    float tx = static_cast<float>(ux & mask) / static_cast<float>(cell);
    float ty = static_cast<float>(uy & mask) / static_cast<float>(cell);

    float a = getAngleAt(x0, y0, octave);
    float b = getAngleAt(x0 + cell, y0, octave);
    float c = getAngleAt(x0, y0 + cell, octave);
    float d = getAngleAt(x0 + cell, y0 + cell, octave);

    float c00 = evaluateVector(-tx, -ty, a);
    float c10 = evaluateVector(1 - tx, -ty, b);
    float c01 = evaluateVector(-tx, 1 - ty, c);
    float c11 = evaluateVector(1 - tx, 1 - ty, d);
    return interpolate(interpolate(c00, c10, tx), interpolate(c01, c11, tx), ty);
}

float Perlin2D::sampleFractal(int32_t x, int32_t y, unsigned octaves, float amplitude, float factor) {
    float sum = 0;
    for (unsigned i = 0; i < octaves; ++i) {
        sum += amplitude * sample(x, y, i);
        amplitude *= factor;
    }
    return sum;
}
