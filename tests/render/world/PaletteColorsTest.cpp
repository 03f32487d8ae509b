// The palette's colours as the ray programs read them: per record its colour
// in linear light with its alpha, then as hue (in turns), saturation and value.
#include <gtest/gtest.h>

#include <vector>

#include "render/world/PaletteColors.h"

namespace palette_colors_test {

TEST(PaletteColorsTest, EachRecordGivesItsLinearColourAndItsHueSaturationAndValue) {
    const float grey = 0.2158605f; // sRGB 128 in linear light
    const struct {
        uint32_t word; // R << 24 | G << 16 | B << 8 | A
        glm::vec4 linear;
        glm::vec3 hsv;
    } cases[] = {
        {0xFF0000FFu, {1, 0, 0, 1}, {0, 1, 1}},
        {0x00FF0080u, {0, 1, 0, 128 / 255.0f}, {1 / 3.0f, 1, 1}},
        {0x0000FF00u, {0, 0, 1, 0}, {2 / 3.0f, 1, 1}},
        {0xFF00FFFFu, {1, 0, 1, 1}, {5 / 6.0f, 1, 1}},
        {0x808080FFu, {grey, grey, grey, 1}, {0, 0, grey}},
        {0x000000FFu, {0, 0, 0, 1}, {0, 0, 0}},
    };
    std::vector<BlockAtlas::Voxel> palette;
    for (const auto& c : cases) {
        BlockAtlas::Voxel voxel;
        voxel.color = c.word;
        voxel.bias = 0xFFFFFFFFu; // the other words do not count
        palette.push_back(voxel);
    }
    const std::vector<glm::vec4> texels = PaletteColors::build(palette);
    ASSERT_EQ(texels.size(), palette.size() * PaletteColors::texelsPerRecord);
    for (size_t i = 0; i < palette.size(); ++i) {
        const glm::vec4 linear = texels[2 * i], hsv = texels[2 * i + 1];
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(linear[k], cases[i].linear[k], 1e-5f) << i << " linear " << k;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(hsv[k], cases[i].hsv[k], 1e-5f) << i << " hsv " << k;
    }
}

} // namespace palette_colors_test
