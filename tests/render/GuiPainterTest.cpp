// GUI drawing turned into viewport, bind and rectangle records: the matrices
// of rectangles and images, clipped viewports, and text in two colours.
#include <gtest/gtest.h>

#include <variant>

#include "render/GuiPainter.h"
#include "render/Material.h"
#include "support/client/FontFixture.h"

namespace {

// Runs the painter against a backend that only stores what it is given, so drawing can be checked
// without a graphics device. SetUp begins a 400 × 200 GUI before each test; the calls a test makes
// on the painter then append to the recorder's lists, whose order is the order of the calls.
// Rectangles arrive as matrices, which place() turns back into GUI pixels and texels for
// comparison with plain numbers. The current colour is static state of GuiPainter shared by the
// tests, so it is set again each time.
struct Recorder : GuiBackend {
    std::vector<GuiViewportState> viewports;
    std::vector<const Material*> binds;
    std::vector<GuiRectInfo> rects;
    void setViewport(const GuiViewportState& s) override { viewports.push_back(s); }
    // Keeps the address, not a copy, so tests compare materials by identity.
    void bindMaterial(const Material& m) override { binds.push_back(&m); }
    void drawGuiRect(const GuiRectInfo& info) override { rects.push_back(info); }
};

// Where the rectangle's corners land, in GUI pixels of a W × H viewport, and
// which texels its corners sample.
struct Placed {
    glm::vec2 topLeft, bottomRight, texTopLeft, texBottomRight;
};
Placed place(const GuiRectInfo& info, float W, float H, float w, float h) {
    auto toGui = [&](glm::vec4 clip) { return glm::vec2((clip.x + 1) * W / 2, (clip.y + 1) * H / 2); };
    auto toTexel = [&](glm::vec4 t) { return glm::vec2(t.x * w, t.y * h); };
    return {toGui(info.rectMatrix * glm::vec4(0, 0, 0, 1)), toGui(info.rectMatrix * glm::vec4(1, 1, 0, 1)),
            toTexel(info.texMatrix * glm::vec4(0, 0, 0, 1)), toTexel(info.texMatrix * glm::vec4(1, 1, 0, 1))};
}

class GuiPainterTest : public ::testing::Test {
protected:
    void SetUp() override {
        Material::white.setPixels(1, 1, {255, 255, 255, 255});
        // 8 × 4 pixels of four bytes each; the expected texels below depend on this size.
        icon.setPixels(8, 4, std::vector<uint8_t>(8 * 4 * 4, 200));
        painter.begin(400, 200);
        GuiPainter::color = glm::vec4(1, 1, 1, 1);
    }
    // Must stay declared before painter, which is constructed from it.
    Recorder rec;
    GuiPainter painter{rec};
    Material icon{nullptr};
};

TEST_F(GuiPainterTest, BeginCoversTheWindowInWindowPixels) {
    ASSERT_EQ(rec.viewports.size(), 1u);
    // Four window pixels to each GUI pixel: 400 × 200 becomes 1600 × 800, with the scissor
    // covering the same area.
    EXPECT_EQ(rec.viewports[0], (GuiViewportState{0, 0, 1600, 800, 0, 0, 1600, 800}));
}

TEST_F(GuiPainterTest, RectanglesAndImages) {
    GuiPainter::color = glm::vec4(0.25f, 0.5f, 0.75f, 1.0f);
    painter.drawRect(10, 20, 30, 40);
    painter.drawMaterial(icon, 5, 6);
    painter.drawMaterial(icon, 0, 0, 16, 4);                   // twice side by side
    painter.drawMaterial(icon, 2, 1, 4, 2, 100, 50, 8, 4);     // doubled
    ASSERT_EQ(rec.rects.size(), 4u);
    // Each draw binds its material, even when the previous draw used the same one.
    EXPECT_EQ(rec.binds, (std::vector<const Material*>{&Material::white, &icon, &icon, &icon}));
    struct Expect {
        glm::vec2 topLeft, bottomRight, texTopLeft, texBottomRight;
        // Size of the bound texture, which scales texture coordinates to texels. The white one is
        // 1 × 1, so a 30 × 40 rectangle runs to texel (30, 40).
        float w, h;
    } expect[] = {
        {{10, 20}, {40, 60}, {0, 0}, {30, 40}, 1, 1},
        {{5, 6}, {13, 10}, {0, 0}, {8, 4}, 8, 4},
        {{0, 0}, {16, 4}, {0, 0}, {16, 4}, 8, 4},
        {{100, 50}, {108, 54}, {2, 1}, {6, 3}, 8, 4},
    };
    for (size_t i = 0; i < 4; ++i) {
        Placed p = place(rec.rects[i], 400, 200, expect[i].w, expect[i].h);
        EXPECT_NEAR(p.topLeft.x, expect[i].topLeft.x, 1e-3) << i;
        EXPECT_NEAR(p.topLeft.y, expect[i].topLeft.y, 1e-3) << i;
        EXPECT_NEAR(p.bottomRight.x, expect[i].bottomRight.x, 1e-3) << i;
        EXPECT_NEAR(p.bottomRight.y, expect[i].bottomRight.y, 1e-3) << i;
        EXPECT_NEAR(p.texTopLeft.x, expect[i].texTopLeft.x, 1e-4) << i;
        EXPECT_NEAR(p.texTopLeft.y, expect[i].texTopLeft.y, 1e-4) << i;
        EXPECT_NEAR(p.texBottomRight.x, expect[i].texBottomRight.x, 1e-4) << i;
        EXPECT_NEAR(p.texBottomRight.y, expect[i].texBottomRight.y, 1e-4) << i;
    }
    EXPECT_EQ(rec.rects[0].color, glm::vec4(0.25f, 0.5f, 0.75f, 1.0f));
}

TEST_F(GuiPainterTest, ClippedViewports) {
    painter.pushViewport();
    painter.clipViewport({50, 40}, {100, 60});
    // GUI values times four: 50, 40, 100, 60 become 200, 160, 400, 240.
    EXPECT_EQ(rec.viewports.back(), (GuiViewportState{200, 160, 400, 240, 200, 160, 400, 240}));
    EXPECT_EQ(painter.getAbsPos({3, 4}), glm::ivec2(53, 44));

    // Scrolled content: moved up past the clip, which keeps the old top edge.
    painter.pushViewport();
    painter.clipViewport({10, -30}, {50, 200});
    GuiPainter::VirtualViewport v = painter.currentViewport();
    // Offsets add up through nested viewports: 40 - 30 = 10.
    EXPECT_EQ(v.y, 10);
    EXPECT_EQ(v.height, 90);  // min(60 + 30, 200)
    EXPECT_EQ(v.clipY, 40);
    EXPECT_EQ(v.clipHeight, 60);
    EXPECT_EQ(rec.viewports.back(), (GuiViewportState{240, 40, 200, 360, 240, 160, 200, 240}));
    // A rectangle in it is placed relative to the moved viewport.
    painter.drawRect(0, 0, 5, 5);
    // Clip space now spans the moved viewport, so the size passed is its 50 × 90 rather than the
    // window's.
    Placed p = place(rec.rects.back(), 50, 90, 1, 1);
    EXPECT_NEAR(p.bottomRight.x, 5, 1e-3);
    painter.popViewport();

    // Clipped to zero width: nothing is drawn, and the device gets the null viewport.
    size_t rects = rec.rects.size();
    painter.pushViewport();
    // The parent is 100 wide, so starting at x = 100 leaves min(100 - 100, 10) = 0.
    painter.clipViewport({100, 0}, {10, 10});
    EXPECT_EQ(rec.viewports.back(), (GuiViewportState{0, 0, 1, 1, 3, 3, 1, 1}));
    painter.drawRect(0, 0, 5, 5);
    painter.drawMaterial(icon, 0, 0);
    EXPECT_EQ(rec.rects.size(), rects);
    painter.popViewport();

    // Wholly outside the parent's clip: a scissor of zero size, never negative.
    painter.pushViewport();
    // Covers x = 30 to 40, while the parent's clip starts at 50. The scissor width is unsigned, so
    // a negative result would wrap to a huge one.
    painter.clipViewport({-20, 0}, {10, 10});
    EXPECT_EQ(rec.viewports.back().scissorWidth, 0u);
    painter.popViewport();
    painter.popViewport();
    // Every push has been popped by now, so the last state is the one begin() set.
    EXPECT_EQ(rec.viewports.back(), (GuiViewportState{0, 0, 1600, 800, 0, 0, 1600, 800}));
}

TEST_F(GuiPainterTest, TextInTwoColours) {
    testutil::FontFixture fixture;
    ASSERT_EQ(fixture.error, "");
    const Font::Sheet* sheet = fixture.font().getSheet("s");
    GuiPainter::color = glm::vec4(1, 1, 1, 0.5f);
    // The literal is split because a hex escape takes in all hex digits after it: unsplit, \x07
    // would swallow the 00ff00 and the b.
    painter.drawText(fixture.font(), 7, 9, "a\x07" "00ff00" "b\nI");
    // One rectangle per visible glyph; the colour code and the newline give none.
    ASSERT_EQ(rec.rects.size(), 3u);
    for (const Material* bound : rec.binds) EXPECT_EQ(bound, &sheet->material);
    EXPECT_EQ(rec.rects[0].color, glm::vec4(1, 1, 1, 0.5f));
    EXPECT_EQ(rec.rects[1].color, glm::vec4(0, 1, 0, 0.5f)); // alpha kept
    EXPECT_EQ(rec.rects[2].color, glm::vec4(0, 1, 0, 0.5f));
    EXPECT_EQ(GuiPainter::color, glm::vec4(0, 1, 0, 0.5f));   // left as the codes set it
    struct Expect {
        glm::vec2 topLeft, texTopLeft;
        // Glyph width in pixels. The b starts at 7 + 3 + 1 = 11, one pixel after the a; the
        // newline returns x to 7 and moves y down 8, from 9 to 17.
        float width;
    } expect[] = {{{7, 9}, {0, 0}, 3}, {{11, 9}, {3, 0}, 5}, {{7, 17}, {14, 0}, 1}};
    for (size_t i = 0; i < 3; ++i) {
        // The font sheet is 16 × 7 texels, and glyphs are drawn at one texel per GUI pixel.
        Placed p = place(rec.rects[i], 400, 200, 16, 7);
        EXPECT_NEAR(p.topLeft.x, expect[i].topLeft.x, 1e-3) << i;
        EXPECT_NEAR(p.topLeft.y, expect[i].topLeft.y, 1e-3) << i;
        EXPECT_NEAR(p.bottomRight.x - p.topLeft.x, expect[i].width, 1e-3) << i;
        EXPECT_NEAR(p.bottomRight.y - p.topLeft.y, 7, 1e-3) << i;
        EXPECT_NEAR(p.texTopLeft.x, expect[i].texTopLeft.x, 1e-4) << i;
        EXPECT_NEAR(p.texBottomRight.x - p.texTopLeft.x, expect[i].width, 1e-4) << i;
    }
}

} // namespace
