#pragma once
// Small numeric building blocks: random units for effects, the quintic fade
// and bilinear interpolation of noise, an exponential through two points.
#include <cstdint>

#include <glm/ext/vector_float2.hpp>

// [0, 1) from the calling thread's own generator.
float randomUnit();
// [-1, 1) from the calling thread's own generator.
float randomSignedUnit();

// 6x^5 - 15x^4 + 10x^3, not clamped.
float smoothstep(float x);
// Bilinear: a at (0, 0), b at (1, 0), c at (0, 1), d at (1, 1).
float interpolate2D(float a, float b, float c, float d, float x, float y);
// interpolate2D with smoothstep applied to x and y.
float interpolate2DSmooth(float a, float b, float c, float d, float x, float y);
// The exponential curve through p0 and p1, at x.
float expWithControlPoints(float x, glm::vec2 p0, glm::vec2 p1);
// The low 23 bits as a fraction in [0, 1).
float unormFromBits(uint32_t bits);
