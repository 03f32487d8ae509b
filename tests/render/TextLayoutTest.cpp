// Text layout: measuring, colour codes, the hidden flag and text sprites.
#include <gtest/gtest.h>

#include "render/TextLayout.h"
#include "render/TextSprite.h"
#include "support/client/FontFixture.h"

namespace {

using testutil::FontFixture;

TEST(TextLayoutTest, Measure) {
    FontFixture fixture;
    ASSERT_EQ(fixture.error, "");
    struct Case {
        std::string text;
        bool hidden;
        glm::ivec2 size;
    } cases[] = {
        {"", false, {0, 7}},
        {"a", false, {3, 7}},
        {"ab", false, {9, 7}},          // 3 + 1 spacing + 5; no spacing after the last glyph
        {"a\n", false, {3, 7}},         // a line feed alone adds no height
        {"a\nb", false, {5, 15}},       // second line 7 + 1 lower
        {"b\n\na", false, {5, 23}},
        {"z", false, {4, 7}},           // no glyph: the replacement glyph's width
        {"ab", true, {5, 7}},           // two mask dots of 2
        {"a\nb", true, {2, 15}},        // line feeds still apply when hidden
        {"\x07" "ff0000ab", false, {9, 7}}, // a colour code takes no width
        {"\x07zz0000ab", false, {9, 7}}, // nor one whose digits do not convert
        {"ab\x07" "ff0000", false, {9, 7}}, // code with nothing after it: the walk ends
        {"a\x07" "ff00b", false, {3, 7}},   // too few bytes after the code: the walk ends there
    };
    for (const Case& c : cases) EXPECT_EQ(TextLayout::measure(fixture.font(), c.text, c.hidden), c.size) << c.text;
}

TEST(TextLayoutTest, ColourCodes) {
    FontFixture fixture;
    ASSERT_EQ(fixture.error, "");
    struct Case {
        std::string text;
        std::vector<glm::vec3> colours; // in the order the codes are read
        std::string glyphs;             // code points drawn, as characters
    } cases[] = {
        {"a\x07" "00ff00" "b", {{0, 1, 0}}, "ab"},
        {"\x07zz0000x", {{1, 0, 0}}, "x"},                  // digits that do not convert give red
        {"\x07" "ff8000" "a\x07" "0000ff" "b", {{1, 128 / 255.0f, 0}, {0, 0, 1}}, "ab"},
        {"ab\x07" "00ff00", {}, "ab"},                      // exactly six digits at the end: ignored
        {"a\x07" "12", {}, "a"},
    };
    for (const Case& c : cases) {
        std::vector<glm::vec3> colours;
        std::string drawn;
        TextLayout::walk(
            fixture.font(), c.text, false,
            [&](const Font::Glyph& glyph, glm::ivec2) {
                for (auto& [cp, g] : fixture.font().getGlyphs())
                    if (&g == &glyph) drawn += cp == 0xFFFD ? 'x' : static_cast<char>(cp);
            },
            [&](glm::vec3 rgb) { colours.push_back(rgb); });
        EXPECT_EQ(colours, c.colours) << c.text;
        EXPECT_EQ(drawn, c.glyphs) << c.text;
    }
}

TEST(TextLayoutTest, ColourStrings) {
    EXPECT_EQ(TextLayout::colorstr(RGBABytes{255, 128, 0, 7}), "\x07" "ff8000");
    EXPECT_EQ(TextLayout::colorstr(RGBABytes{0, 10, 171, 255}), "\x07" "000aab");
    EXPECT_EQ(TextLayout::colorstr(glm::vec4(1.0f, 0.5f, 0.0f, 1.0f)), "\x07" "ff7f00");
    EXPECT_EQ(TextLayout::colorstr(glm::vec4(0.999f, 0.0f, 1.0f, 0.0f)), "\x07" "fe00ff");
}

TEST(TextLayoutTest, TextSpriteMirrorsTheTextIntoTheBackLayer) {
    FontFixture fixture;
    ASSERT_EQ(fixture.error, "");
    const RGBABytes bg{10, 20, 30, 255}, fg{250, 250, 250, 255};
    TextSprite sprite = TextSprite::fromText(fixture.font(), "II", bg, fg);
    // "II" measures 1 + 1 + 1 = 3 wide and 7 high.
    ASSERT_EQ(sprite.getSize(), glm::ivec3(5, 2, 9));
    const int w = 3, h = 7;
    for (int z = 0; z < 9; ++z)
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(sprite.at(x, 0, z), bg) << x << "," << z; // the front layer is background
            // Pen x 0 and 2 carry the two I's; text row 3 is their gap.
            int px = w - x, py = h - z;
            bool set = (px == 0 || px == 2) && py >= 0 && py < 7 && py != 3;
            EXPECT_EQ(sprite.at(x, 1, z), set ? fg : bg) << x << "," << z;
        }
}

} // namespace
