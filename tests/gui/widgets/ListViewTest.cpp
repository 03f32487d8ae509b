// List views: framed rows on alternating colours, null rows skipped.
#include <gtest/gtest.h>

#include <vector>

#include "gui/Color.h"
#include "gui/widgets/ListView.h"
#include "support/client/GuiTest.h"
#include "support/client/ProbeWidget.h"

namespace {

using testutil::ProbeWidget;

// Gives a view rows with and without nulls, then checks its minimum size and the full-width
// rectangles it draws; a last check covers the constructor that takes the rows as separate
// arguments.
class ListViewTest : public testutil::GuiTest {};

TEST_F(ListViewTest, RowsFramesAndColours) {
    struct Case {
        const char* what;
        std::vector<Widget*> rows;
        glm::ivec2 minSize;
        std::vector<glm::vec4> colours;
    };
    // A row is 8 larger than its probe both ways: 10 x 5 gives 18 x 13. With a 30 x 7 probe below,
    // the wider row sets the width, 38, and the heights add up to 28.
    Case cases[] = {
        {"no rows", {}, {0, 0}, {}},
        {"only nulls", {nullptr, nullptr}, {0, 0}, {}},
        {"one row", {new ProbeWidget("a", {10, 5})}, {18, 13}, {Color::tableRowEven}},
        {"a null between rows does not advance the colours",
         {new ProbeWidget("a", {10, 5}), nullptr, new ProbeWidget("b", {30, 7}), nullptr},
         {38, 13 + 15},
         {Color::tableRowEven, Color::tableRowOdd}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListView view(c.rows);
        EXPECT_EQ(view.getMinSize(), c.minSize);
        drawRoot(view, {60, 40});
        std::vector<glm::vec4> frames;
        // Row frames span the view's whole width of 60; the probes inside them are narrower, so
        // the width alone tells them apart.
        for (const auto& rect : recorder.solids())
            if (rect.size.x == 60) frames.push_back(rect.color);
        EXPECT_EQ(frames, c.colours);
    }
    ListView variadic(new ProbeWidget("a"), nullptr, new ProbeWidget("b"), nullptr);
    EXPECT_EQ(variadic.getMinSize(), glm::ivec2(18, 36));
}

} // namespace
