// Labels: size from the measured text, drawn at (1, 1) in their colour.
#include <gtest/gtest.h>

#include "gui/widgets/Label.h"
#include "render/Font.h"
#include "support/client/GuiTest.h"

namespace {

// Compares the minimum size of labels with glyph widths added up by hand, then draws one label and
// looks its text up in the recorder.
class LabelTest : public testutil::GuiTest {};

TEST_F(LabelTest, SizeAndDrawing) {
    // "Play" is four glyphs 3 wide with three gaps of 1, plus 2, so 17; empty text still keeps the
    // height of one line.
    struct Case {
        std::string text;
        glm::ivec2 min;
    } cases[] = {{"Play", {3 + 1 + 3 + 1 + 3 + 1 + 3 + 2, 9}}, {"", {2, 9}}, {"im\nim", {1 + 1 + 5 + 2, 7 + 8 + 2}}};
    for (const Case& c : cases) {
        Label label(c.text, glm::vec4(0.5f, 1, 0, 1));
        EXPECT_EQ(label.getMinSize(), c.min) << c.text;
    }
    Label label("Play", glm::vec4(0.5f, 1, 0, 1));
    drawRoot(label, {30, 9});
    auto text = recorder.findText(Font::generic, "Play");
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->position, glm::ivec2(1, 1));
    EXPECT_EQ(text->color, glm::vec4(0.5f, 1, 0, 1));
}

} // namespace
