/*
 * Plain arithmetic without shared state; the random functions draw from a generator seeded
 * separately for each thread, so they need no lock.
 */
#include "core/MathUtil.h"

#include <bit>
#include <cmath>
#include <random>

namespace {

float randomInRange(float low, float high) {
    thread_local std::mt19937 generator{std::random_device{}()};
    uint32_t r = static_cast<uint32_t>(generator());
    // A float holds 24 bits exactly, so the largest draw is 1 - 2^-24 and never rounds up to 1.
    return static_cast<float>(r >> 8) * 0x1p-24f * (high - low) + low;
}

} // namespace

float randomUnit() {
    return randomInRange(0.0f, 1.0f);
}

float randomSignedUnit() {
    return randomInRange(-1.0f, 1.0f);
}

float smoothstep(float x) {
    float c = x * x * x;
    return c * 6 * x * x - c * 15 * x + c * 10;
}

float interpolate2D(float a, float b, float c, float d, float x, float y) {
    return (1 - x) * y * c + x * y * d + (1 - y) * x * b + (1 - x) * (1 - y) * a;
}

float interpolate2DSmooth(float a, float b, float c, float d, float x, float y) {
    return interpolate2D(a, b, c, d, smoothstep(x), smoothstep(y));
}

float expWithControlPoints(float x, glm::vec2 p0, glm::vec2 p1) {
    // Needs different x values and y values of the same sign. Through (0, 1) and (2, 4), k is
    // ln(4) / 2, so x = 1 gives 2.
    float k = std::log(p1.y / p0.y) / (p1.x - p0.x);
    return p0.y / std::exp(k * p0.x) * std::exp(k * x);
}

float unormFromBits(uint32_t bits) {
    // The exponent bits of 1.0 place the value in [1, 2): 0x400000 reads as 1.5 and returns 0.5.
    return std::bit_cast<float>((bits & 0x7FFFFFu) | 0x3F800000u) - 1.0f;
}
