/*
 * Precomputes lookup texels from the block palette, keeping the palette's order: three texels of
 * colour data for each record, and one texel with the numbers for dividing by its frame duration
 * through a multiplication and shifts.
 */
#include "render/world/PaletteColors.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "core/Bitmap.h"

namespace {

// The programs' own conversion (hue in [0, 1]), with their guard against a zero divisor.
glm::vec3 rgbToHsv(glm::vec3 c) {
    // Two comparisons put the largest channel in q.x, and d is its distance to the smallest. For a
    // grey d is 0, and hue and saturation both come out as 0, with e keeping the divisors above
    // zero.
    const glm::vec4 k(0.0f, -1.0f / 3.0f, 2.0f / 3.0f, -1.0f);
    const glm::vec4 p = c.g < c.b ? glm::vec4(c.b, c.g, k.w, k.z) : glm::vec4(c.g, c.b, k.x, k.y);
    const glm::vec4 q = c.r < p.x ? glm::vec4(p.x, p.y, p.w, c.r) : glm::vec4(c.r, p.y, p.z, p.x);
    const float d = q.x - std::min(q.w, q.y);
    const float e = 1.0e-10f;
    return {std::abs(q.z + (q.w - q.y) / (6.0f * d + e)), d / (q.x + e), q.x};
}

} // namespace

std::vector<glm::uvec4> PaletteColors::build(const std::vector<BlockAtlas::Voxel>& palette) {
    // Keeps the exact float bits; a plain conversion would turn 0.5 into 0.
    auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
    std::vector<glm::uvec4> texels;
    texels.reserve(palette.size() * texelsPerRecord);
    for (const BlockAtlas::Voxel& voxel : palette) {
        const uint32_t w = voxel.color;
        const glm::vec3 srgb(float((w >> 24) & 255u) / 255.0f, float((w >> 16) & 255u) / 255.0f,
                             float((w >> 8) & 255u) / 255.0f);
        const glm::vec3 linear = Bitmap::sRGBToLinear(srgb);
        const float alpha = float(w & 255u) / 255.0f;
        const glm::vec3 hsv = rgbToHsv(linear);
        const float index = float((voxel.refract >> 16) & 255u) * (10.0f / 255.0f);
        texels.emplace_back(bits(linear.r), bits(linear.g), bits(linear.b), bits(alpha));
        texels.emplace_back(bits(hsv.x), bits(hsv.y), bits(hsv.z), voxel.bias);
        texels.emplace_back(bits(alpha), bits(index), voxel.lightSpecular, voxel.refract);
    }
    return texels;
}

glm::uvec2 PaletteColors::frameDivisor(uint32_t duration) {
    // Granlund and Montgomery's multiplier for the divisor rounded up to 2^l.
    const uint64_t d = std::max<uint32_t>(duration, 1u);
    // For d = 3, l is 2, m is 1431655766 and both shifts are 1: T = 10 gives h = 3, then (3 + (7
    // >> 1)) >> 1 = 3. For d = 1, m is 1 and both shifts are 0, so T comes back unchanged.
    const uint32_t l = d == 1 ? 0u : 32u - uint32_t(std::countl_zero(uint32_t(d - 1)));
    const uint64_t m = (uint64_t(1) << 32) * ((uint64_t(1) << l) - d) / d + 1;
    return {uint32_t(m), std::min(l, 1u) | ((l > 0 ? l - 1 : 0u) << 8)};
}

std::vector<glm::uvec2> PaletteColors::buildFrameDivisors(const std::vector<BlockAtlas::Voxel>& palette) {
    std::vector<glm::uvec2> texels;
    texels.reserve(palette.size());
    for (const BlockAtlas::Voxel& voxel : palette) texels.push_back(frameDivisor(voxel.frameDuration));
    return texels;
}
