// The colour indicator: its icon's size, drawn in the colour it reads at
// every draw, alpha included.
#include <gtest/gtest.h>

#include <vector>

#include "gui/widgets/ColorIndicator.h"
#include "render/Material.h"
#include "support/client/GuiTest.h"

namespace color_indicator_test {

// Draws one indicator twice with different colours and compares the recorded rectangle with the
// colour bound at that moment. The material gets its 8 x 6 size first, because the indicator's
// minimum size is expected to match it.
class ColorIndicatorTest : public testutil::GuiTest {};

TEST_F(ColorIndicatorTest, TheIconInTheColourItReads) {
    Material::coloredRightArrow.setPixels(8, 6, std::vector<uint8_t>(8 * 6 * 4, 255));
    RGBABytes color{255, 0, 0, 128};
    ColorIndicator indicator(Material::coloredRightArrow, color);
    EXPECT_EQ(indicator.getMinSize(), glm::ivec2(8, 6));
    for (RGBABytes shown : {RGBABytes{255, 0, 0, 128}, RGBABytes{0, 51, 255, 255}}) {
        // Changes the caller's variable, not the indicator, which has to pick up the new value by
        // itself.
        color = shown;
        drawRoot(indicator, {8, 6});
        ASSERT_EQ(recorder.rects.size(), 1u);
        EXPECT_EQ(recorder.rects[0].material, &Material::coloredRightArrow);
        EXPECT_EQ(recorder.rects[0].position, glm::ivec2(0, 0));
        EXPECT_EQ(recorder.rects[0].color, shown.toNormalizedVec());
    }
    // The second colour is still recorded: 51 / 255 is 0.2.
    EXPECT_EQ(recorder.rects[0].color, glm::vec4(0, 0.2f, 1, 1));
}

} // namespace color_indicator_test
