#pragma once
// The colours of the voxel palette's records as the ray programs use them,
// worked out once per palette instead of on every step of every ray: three
// texels of four words a record (floats as their bits), its colour in linear
// light with its alpha; that linear colour as hue, saturation and value with
// the record's bias word; and last its alpha, its refraction index (the
// refraction word's green byte × 10 / 255), its light-and-specular word and
// its refraction word. A ray step reads what it needs of a record in two
// texels, and a hit's shading the words it needs in one.
#include <vector>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "blocks/BlockAtlas.h"

namespace PaletteColors {

constexpr size_t texelsPerRecord = 3;

std::vector<glm::uvec4> build(const std::vector<BlockAtlas::Voxel>& palette);

// A record's frame duration d (at least 1) as the programs divide the tick count T by it: a
// multiplier m and two shifts s1 (0 or 1) and s2, with h the high word of T × m,
// T / d = (h + ((T - h) >> s1)) >> s2 for every 32-bit T. A texel of two words a record: m, and
// s1 | s2 << 8.
glm::uvec2 frameDivisor(uint32_t duration);
std::vector<glm::uvec2> buildFrameDivisors(const std::vector<BlockAtlas::Voxel>& palette);

} // namespace PaletteColors
