#pragma once
// The colours of the voxel palette's records as the ray programs use them,
// worked out once per palette instead of on every step of every ray: three
// float texels a record, its colour in linear light with its alpha, that
// linear colour as hue, saturation and value, and last its alpha and its
// refraction index (the refraction word's green byte × 10 / 255).
#include <vector>
#include <glm/vec4.hpp>

#include "blocks/BlockAtlas.h"

namespace PaletteColors {

constexpr size_t texelsPerRecord = 3;

std::vector<glm::vec4> build(const std::vector<BlockAtlas::Voxel>& palette);

} // namespace PaletteColors
