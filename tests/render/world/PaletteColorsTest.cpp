// The palette's colours as the ray programs read them: per record its colour
// in linear light with its alpha, then as hue (in turns), saturation and
// value with the bias word, then its alpha, its refraction index, its
// light-and-specular word and its refraction word (floats as their bits).
#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include <glm/vec2.hpp>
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

// The programs' division of the tick count by a frame duration through its divisor texel.
uint32_t dividedTicks(uint32_t ticks, glm::uvec2 divisor) {
    const uint32_t high = uint32_t((uint64_t(ticks) * divisor.x) >> 32);
    return (high + ((ticks - high) >> (divisor.y & 255u))) >> (divisor.y >> 8);
}

TEST(PaletteColorsTest, FrameDivisorsDivideEveryTickCountExactly) {
    const uint32_t durations[] = {0, 1, 2, 3, 5, 7, 10, 20, 127, 255, 256, 641, 1000, 6700417, 65535, 65536,
                                  65537, 0x7FFFFFFFu, 0x80000000u, 0x80000001u, 0xFFFFFFFEu, 0xFFFFFFFFu};
    for (uint32_t duration : durations) {
        const uint32_t d = duration == 0 ? 1 : duration; // a duration of 0 counts as 1
        const glm::uvec2 divisor = PaletteColors::frameDivisor(duration);
        std::vector<uint32_t> ticks = {0, 1, 2, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
        for (uint64_t k : {uint64_t(1), uint64_t(2), uint64_t(3), uint64_t(0xFFFFFFFFu / d)}) {
            const uint64_t multiple = k * d;
            for (int64_t off : {-1, 0, 1})
                if (int64_t(multiple) + off >= 0 && multiple + off <= 0xFFFFFFFFu) ticks.push_back(uint32_t(multiple + off));
        }
        uint32_t x = 0x12345678u ^ duration;
        for (int i = 0; i < 2000; ++i) ticks.push_back(x = x * 1664525u + 1013904223u);
        for (uint32_t t : ticks) ASSERT_EQ(dividedTicks(t, divisor), t / d) << "ticks " << t << " duration " << duration;
    }
    // One texel a record, in palette order.
    std::vector<BlockAtlas::Voxel> palette(3);
    palette[0].frameDuration = 4;
    palette[1].frameDuration = 0;
    palette[2].frameDuration = 1000;
    const std::vector<glm::uvec2> texels = PaletteColors::buildFrameDivisors(palette);
    ASSERT_EQ(texels.size(), palette.size());
    for (size_t i = 0; i < palette.size(); ++i) EXPECT_EQ(texels[i], PaletteColors::frameDivisor(palette[i].frameDuration)) << i;
}

} // namespace palette_colors_test
