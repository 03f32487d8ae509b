#pragma once
// A point light an entity gives off: a block position, a linear colour and
// how far the light spreads. Plain values, so that shared code can describe
// a light that only the client's renderer draws.
#include <cstdint>

#include <glm/vec3.hpp>

struct LightSource {
    LightSource() = default;
    LightSource(glm::uvec3 position, glm::vec3 color, float variance)
        : position(position), color(color), variance(variance) {}
    friend bool operator==(const LightSource&, const LightSource&) = default;

    glm::uvec3 position{0};
    glm::vec3 color{0.0f};
    float variance = 0;
};
