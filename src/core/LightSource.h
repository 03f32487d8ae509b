#pragma once
// A point light as the lighting programs read it (32 bytes): its position in
// voxels (block × 8), how far it reaches in voxels, its colour and how much
// it flickers. Plain values, so that shared code can describe a light that
// only the client's renderer draws.
#include <cstdint>

#include <glm/vec3.hpp>

struct LightSource {
    // A released slot: all zero, reach 0.
    LightSource() = default;
    // Clamps each colour channel to [0, 1] and derives the reach from the
    // brightest channel and the variance.
    LightSource(glm::ivec3 position, glm::vec3 color, float variance);
    friend bool operator==(const LightSource&, const LightSource&) = default;

    // ceil(√((m + variance) × 30 / 0.05)) for the largest clamped channel m,
    // in single precision; 0 for a light with no brightness, and never past
    // maxReach.
    static int32_t reachOf(glm::vec3 clampedColor, float variance);
    // Far beyond any view distance in voxels; keeps the programs' sums finite.
    static constexpr int32_t maxReach = 1 << 20;

    glm::ivec3 position{0};
    int32_t reach = 0;
    glm::vec3 color{0.0f};
    float variance = 0;
};

static_assert(sizeof(LightSource) == 32);
