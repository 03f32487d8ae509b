// The progress bar: filled to the share its function gives, asked at every draw.
#include <gtest/gtest.h>

#include "gui/Color.h"
#include "gui/widgets/ProgressBar.h"
#include "support/client/GuiTest.h"

namespace {

// Draws one bar at several shares and checks the two solid rectangles of each draw, the background
// first and the fill over it.
class ProgressBarTest : public testutil::GuiTest {};

TEST_F(ProgressBarTest, FilledToTheShare) {
    float share = 0;
    // The share is captured by reference, so the loop below changes what this same bar shows.
    ProgressBar bar([&] { return share; });
    EXPECT_EQ(bar.getMinSize(), glm::ivec2(0, 4));
    // Widths round down: 0.999 of 150 is 149.85 and gives 149. A share of 0 still draws a fill, 0
    // wide.
    struct Case {
        float share;
        int width;
    } cases[] = {{0.0f, 0}, {0.5f, 75}, {0.999f, 149}, {1.0f, 150}};
    for (const Case& c : cases) {
        share = c.share;
        drawRoot(bar, {150, 4});
        auto solids = recorder.solids();
        ASSERT_EQ(solids.size(), 2u);
        EXPECT_EQ(solids[0].size, glm::ivec2(150, 4));
        EXPECT_EQ(solids[0].color, Color::progressBackground);
        EXPECT_EQ(solids[1].size, glm::ivec2(c.width, 4)) << c.share;
        EXPECT_EQ(solids[1].color, Color::progressBar);
    }
}

} // namespace
