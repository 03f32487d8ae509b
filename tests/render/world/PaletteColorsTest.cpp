// The palette's colours as the ray programs read them: per record its colour
// in linear light with its alpha, then as hue (in turns), saturation and
// value with the bias word, then its alpha, its refraction index, its
// light-and-specular word and its refraction word (floats as their bits).
#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "render/world/PaletteColors.h"

namespace palette_colors_test {

TEST(PaletteColorsTest, EachRecordGivesItsColoursRefractionIndexAndTheWordsItsShadingReads) {
    const float grey = 0.2158605f; // sRGB 128 in linear light
    const struct {
        uint32_t word;    // R << 24 | G << 16 | B << 8 | A
        uint32_t refract; // the index × 10 / 255 in the green byte
        glm::vec4 linear;
        glm::vec3 hsv;
        float index;
    } cases[] = {
        {0xFF0000FFu, 0x00000000u, {1, 0, 0, 1}, {0, 1, 1}, 0},
        {0x00FF0080u, 0x00FF0000u, {0, 1, 0, 128 / 255.0f}, {1 / 3.0f, 1, 1}, 10},
        {0x0000FF00u, 0xFF33FFFFu, {0, 0, 1, 0}, {2 / 3.0f, 1, 1}, 2},
        {0xFF00FFFFu, 0x00000000u, {1, 0, 1, 1}, {5 / 6.0f, 1, 1}, 0},
        {0x808080FFu, 0x00190000u, {grey, grey, grey, 1}, {0, 0, grey}, 250 / 255.0f},
        {0x000000FFu, 0x00000000u, {0, 0, 0, 1}, {0, 0, 0}, 0},
    };
    std::vector<BlockAtlas::Voxel> palette;
    for (const auto& c : cases) {
        BlockAtlas::Voxel voxel;
        voxel.color = c.word;
        voxel.refract = c.refract;
        voxel.bias = 0xA1B2C3D4u ^ c.word;
        voxel.lightSpecular = 0x5E6F7081u ^ c.refract;
        voxel.frameDuration = 7; // not among the texels
        palette.push_back(voxel);
    }
    const std::vector<glm::uvec4> texels = PaletteColors::build(palette);
    ASSERT_EQ(texels.size(), palette.size() * PaletteColors::texelsPerRecord);
    auto value = [](uint32_t bits) { return std::bit_cast<float>(bits); };
    for (size_t i = 0; i < palette.size(); ++i) {
        const glm::uvec4* record = &texels[PaletteColors::texelsPerRecord * i];
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(value(record[0][k]), cases[i].linear[k], 1e-5f) << i << " linear " << k;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(value(record[1][k]), cases[i].hsv[k], 1e-5f) << i << " hsv " << k;
        EXPECT_EQ(record[1].w, palette[i].bias) << i;
        EXPECT_EQ(record[2].x, record[0].w) << i;
        EXPECT_NEAR(value(record[2].y), cases[i].index, 1e-5f) << i;
        EXPECT_EQ(record[2].z, palette[i].lightSpecular) << i;
        EXPECT_EQ(record[2].w, palette[i].refract) << i;
    }
}

} // namespace palette_colors_test
