#pragma once
// A colour of four bytes: red, green, blue, alpha.
#include <cstdint>
#include <glm/vec4.hpp>

struct RGBABytes {
    uint8_t r = 0, g = 0, b = 0, a = 0;

    // Each byte divided by 255, in the order red, green, blue, alpha.
    constexpr glm::vec4 toNormalizedVec() const { return glm::vec4(r, g, b, a) / 255.0f; }
    friend constexpr bool operator==(RGBABytes, RGBABytes) = default;
};
